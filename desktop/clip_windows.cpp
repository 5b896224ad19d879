#include "clip_windows.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "clip/clip_request.hpp"

namespace quillnest::desktop {

namespace {

constexpr const char* kLabelKey = "quillnest-clip-label";
// The extraction script's own world: the page's scripts cannot reach it.
constexpr const char* kScriptWorld = "quillnest-clip";

// Lives as long as the view: what its signal handlers need.
struct ProbeView {
  clip::ProbeWindowSpec spec;
  bool load_failed = false;
};

void evaluate_in_clip_world(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), kScriptWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

class ViewHandle : public clip::ProbeWindow {
 public:
  ViewHandle(GtkWidget* window, WebKitWebView* view) : window_(GTK_WIDGET(g_object_ref(window))), view_(view) {}
  ~ViewHandle() override { g_object_unref(window_); }
  void evaluate(const std::string& script) override {
    if (!destroyed_) evaluate_in_clip_world(view_, script);
  }
  void destroy() override {
    if (destroyed_) return;
    destroyed_ = true;
    gtk_widget_destroy(window_);
  }

 private:
  GtkWidget* window_;  // a reference of our own; the view is used only until destroy()
  WebKitWebView* view_;
  bool destroyed_ = false;
};

// A borrowed handle for the duration of one event.
class EventHandle : public clip::ProbeWindow {
 public:
  explicit EventHandle(WebKitWebView* view) : view_(view) {}
  void evaluate(const std::string& script) override { evaluate_in_clip_world(view_, script); }
  void destroy() override {
    if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_))) gtk_widget_destroy(top);
  }

 private:
  WebKitWebView* view_;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* probe = static_cast<ProbeView*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    probe->load_failed = false;
    EventHandle handle(view);
    probe->spec.on_page_load(clip::PageLoad::Started, handle);
  } else if (event == WEBKIT_LOAD_FINISHED && !probe->load_failed) {
    // A failed load ends in "finished" too, but no document finished loading.
    EventHandle handle(view);
    probe->spec.on_page_load(clip::PageLoad::Finished, handle);
  }
}

// No error page: it would be extracted as though it were the page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  static_cast<ProbeView*>(data)->load_failed = true;
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* probe = static_cast<ProbeView*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the view cannot show would become a download.
    if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_ignore(decision);  // no new windows
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Decided later, once the guard has looked the name up off this thread.
  g_object_ref(decision);
  probe->spec.on_navigation(uri ? uri : "", [decision](bool allowed) {
    if (allowed)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    g_object_unref(decision);
  });
  return TRUE;
}

void on_clip_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* pending = static_cast<PendingClips*>(data);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* label = view ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), kLabelKey)) : nullptr;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (pending && label && uri) clip::handle_clip_request(*pending, uri, label);
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(reply, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(empty);
}

}  // namespace

WebKitWebContext* GtkProbeWindows::context() {
  if (context_) return context_;
  if (!extension_dir_)
    throw std::runtime_error(std::string(kClipExtensionFolder) + "/" + kClipExtensionFile +
                             " is missing beside the program");
  if (!proxy_) proxy_ = std::make_unique<ClipProxy>(rules_);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  WebKitNetworkProxySettings* through_proxy = webkit_network_proxy_settings_new(proxy_->uri().c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, through_proxy);
  webkit_network_proxy_settings_free(through_proxy);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_web_extensions_directory(context_, extension_dir_->c_str());
  std::vector<const char*> allowed;
  for (const std::string& a : rules_.allowed) allowed.push_back(a.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context_, g_variant_new_strv(allowed.data(), static_cast<gssize>(allowed.size())));
  webkit_web_context_register_uri_scheme(context_, "clip", on_clip_request, pending_, nullptr);
  return context_;
}

std::unique_ptr<clip::ProbeWindow> GtkProbeWindows::open(const clip::ProbeWindowSpec& spec) {
  WebKitWebContext* shared = context();
  // A content manager of its own: no message handler, no bridge script, so
  // the page has no way to the application's commands; and the outbox never
  // learns of the view, so no event reaches it.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared, "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_set_data_full(G_OBJECT(view), kLabelKey, g_strdup(spec.label.c_str()), g_free);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_widget_set_name(window, spec.label.c_str());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));  // built, never shown

  auto* probe = new ProbeView{spec};
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), probe,
                        +[](gpointer p, GClosure*) { delete static_cast<ProbeView*>(p); }, GConnectFlags(0));
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), probe);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), probe);
  webkit_web_view_load_uri(view, spec.url.c_str());
  return std::make_unique<ViewHandle>(window, view);
}

void GtkProbeWindows::run_at(clip::ProbeClock::time_point at, std::function<void()> task) {
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(at - now());
  auto* owned = new std::function<void()>(std::move(task));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max<long long>(wait.count(), 0)),
      +[](gpointer p) {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      owned, +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace quillnest::desktop
