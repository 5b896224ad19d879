#include <jsc/jsc.h>

#include "desktop.hpp"
#include "embedded_scripts.hpp"
#include "ipc/envelope.hpp"

namespace quillnest::desktop {

namespace {

constexpr const char* kHandlerName = "quillnest";

// Keeps the reply and its JavaScript context until the answer is given.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// The page's bridge reads "1" + JSON answer or "0" + error text. Answers can
// be megabytes (an opened note): the text is handed over, not copied again.
void send_reply(PendingReply* pending, const ipc::Answer& answer) {
  auto* text = new std::string();
  text->reserve(answer.body.size() + 1);
  text->push_back(answer.ok ? '1' : '0');
  text->append(answer.body);
  GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                             +[](gpointer p) { delete static_cast<std::string*>(p); }, text);
  JSCValue* value = jsc_value_new_string_from_bytes(pending->context, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer view_ptr) {
  Desktop& d = desktop();
  auto* view = static_cast<WebKitWebView*>(view_ptr);
  // Only the main view's own pages get answers: anything else gets none at all.
  if (view != d.main_view || !shows_app_page(view) || !jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "refused");
    return TRUE;
  }
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
  Outbox* outbox = d.outbox;
  ipc::Responder responder([outbox, pending](ipc::Answer answer) {
    outbox->post_to_main([pending, answer = std::move(answer)] { send_reply(pending, answer); });
  });

  char* raw = jsc_value_to_string(message);
  std::string body(raw);
  g_free(raw);

  ipc::Request request{"", std::nullopt, responder, "main", true};
  try {
    ipc::Envelope envelope = ipc::parse_envelope(body);
    request.command = std::move(envelope.command);
    request.args = std::move(envelope.args);
  } catch (const ipc::CommandError& e) {
    responder.reject(e.what());
    return TRUE;
  }
  ipc::handle_request(*d.app, *d.builtins, std::move(request));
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
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
  return content;
}

// The handler needs to know its view, which exists only after the manager.
void connect_bridge(WebKitWebView* view) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(content, "script-message-with-reply-received::quillnest", G_CALLBACK(on_message), view);
}

}  // namespace quillnest::desktop
