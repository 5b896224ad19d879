#include <jsc/jsc.h>

#include <memory>

#include "call_buffer.hpp"
#include "desktop.hpp"
#include "embedded_scripts.hpp"
#include "ipc/envelope.hpp"
#include "page_calls.hpp"

namespace quillnest::desktop {

namespace {

constexpr const char* kHandlerName = "quillnest";
// Automation runs only: sends the last event payload, or with {"answer":
// true} the last answer, again as the event "automation://replay", so that a
// benchmark can time the road to the page with nothing else on it.
constexpr std::string_view kReplayCommand = "automation:replay";

CallBuffer& call_buffer() {
  static CallBuffer* buffer = new CallBuffer();
  return *buffer;
}

// The call's envelope; one that lies in the shared memory is copied out
// first.
ipc::Envelope parse_call(WebKitWebView* view, std::string_view text) {
  if (!calls::is_staged(text)) return ipc::parse_envelope(text);
  std::optional<std::string> staged = call_buffer().take(view, text);
  if (!staged) throw ipc::CommandError("invalid IPC message: no such call in the shared memory");
  return ipc::parse_envelope(*staged);
}

void replay(Desktop& d, const ipc::Envelope& envelope, ipc::Responder& responder) {
  const json::Value* answer = envelope.args.find("answer");
  const bool of_answer = answer && answer->is_bool() && std::get<bool>(answer->data);
  if (d.outbox->replay(of_answer, "automation://replay"))
    responder.resolve("null");
  else
    responder.reject("nothing to replay");
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view_ptr) {
  Desktop& d = desktop();
  auto* view = static_cast<WebKitWebView*>(view_ptr);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  // Only the main view's own pages are answered: anything else gets nothing.
  if (view != d.main_view || !shows_app_page(view) || !jsc_value_is_string(message)) return;
  std::unique_ptr<char, decltype(&g_free)> body(jsc_value_to_string(message), g_free);
  std::optional<ipc::CallMessage> call = ipc::split_call_message(body.get());
  if (!call) return;

  Outbox* outbox = d.outbox;
  ipc::Responder responder([outbox, view, id = call->id](ipc::Answer answer) {
    outbox->answer(view, id, std::move(answer));
  });
  ipc::Request request{"", std::nullopt, responder, "main", true};
  try {
    ipc::Envelope envelope = parse_call(view, call->envelope);
    if (d.automation && envelope.command == kReplayCommand) return replay(d, envelope, responder);
    request.command = std::move(envelope.command);
    request.args = std::move(envelope.args);
    request.undecodable_args = std::move(envelope.undecodable);
  } catch (const ipc::CommandError& e) {
    responder.reject(e.what());
    return;
  }
  ipc::handle_request(*d.app, *d.builtins, std::move(request));
}

// The web process asks for the memory of its large calls; only the main
// view's own pages get it.
gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), calls::kBufferRequest) != 0) return FALSE;
  if (view == desktop().main_view && shows_app_page(view))
    call_buffer().give(message);
  else
    webkit_user_message_send_reply(message, webkit_user_message_new(calls::kBufferRequest, nullptr));
  return TRUE;
}

}  // namespace

WebKitUserContentManager* create_bridge_content_manager() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const char* allow[] = {"app://localhost/*", nullptr};
  for (std::string_view source : {kBridgeScript, kDialogScript}) {
    if (source.empty()) continue;
    WebKitUserScript* script =
        webkit_user_script_new(std::string(source).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler(content, kHandlerName);
  return content;
}

// The handler needs to know its view, which exists only after the manager.
void connect_bridge(WebKitWebView* view) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(content, "script-message-received::quillnest", G_CALLBACK(on_message), view);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace quillnest::desktop
