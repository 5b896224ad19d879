#include <cstdlib>
#include <string_view>

#include "desktop.hpp"
#include "ipc/host.hpp"
#include "rendering.hpp"
#include "startup_report.hpp"

namespace quillnest::desktop {

namespace {

bool is_app_uri(std::string_view uri) { return uri.substr(0, std::string_view(kAppRoot).size()) == kAppRoot; }

// The main view only ever shows the application's own pages; web links are
// handed to the browser through open_external by the page itself.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// The default menu offers reload and navigation, which would leave the app.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  GList* copy = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = copy; l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
        webkit_context_menu_remove(menu, item);
        break;
      default:
        break;
    }
  }
  g_list_free(copy);
  // What is left may be separators alone (a click on the tree or a bare
  // panel): show no popup rather than an empty one.
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    if (!webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(l->data))) return FALSE;
  }
  return TRUE;
}

// A close asks the page first when it listens for the request; the page then
// finishes its save and destroys the window itself. The request reaches it
// behind the keys typed before the close, so that it saves them too.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer) {
  Desktop& d = desktop();
  if (d.close_listeners > 0 && d.main_view) {
    close_handed_to_page();
    after_pending_input([] {
      Desktop& d = desktop();
      if (d.close_listeners > 0 && d.main_view) {
        d.outbox->emit("window://close-requested", "null");
        close_request_delivered();
      } else if (d.main_window) {
        gtk_widget_destroy(GTK_WIDGET(d.main_window));
      }
    });
    return TRUE;
  }
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer) {
  Desktop& d = desktop();
  save_before_exit(d);
  if (d.main_view) d.outbox->remove_bridge_view(d.main_view);
  d.main_view = nullptr;
  d.main_window = nullptr;
  if (d.on_main_destroyed) {
    // The window leaves the screen at once, whatever the listener waits for.
    gdk_display_flush(gdk_display_get_default());
    d.on_main_destroyed();
  }
  gtk_main_quit();
}

void set_window_icon(GtkWindow* window, const config::AppConfig& cfg) {
  if (cfg.window_icon.size() != 32 * 32 * 4) return;
  GBytes* bytes = g_bytes_new_static(cfg.window_icon.data(), cfg.window_icon.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
  g_bytes_unref(bytes);
}

}  // namespace

bool shows_app_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && is_app_uri(uri);
}

GtkWindow* create_main_window(const config::WindowConfig& wc, const config::AppConfig& cfg) {
  Desktop& d = desktop();
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, std::string(wc.title).c_str());
  gtk_window_set_default_size(window, wc.width, wc.height);
  GdkGeometry geometry{};
  geometry.min_width = wc.min_width;
  geometry.min_height = wc.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, wc.resizable);
  gtk_window_set_decorated(window, wc.decorations);
  set_window_icon(window, cfg);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  d.window_box = box;

  WebKitUserContentManager* content = create_bridge_content_manager();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", d.context, "user-content-manager",
                                            content, "is-controlled-by-automation", d.automation, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, std::getenv("QUILLNEST_DEVTOOLS") != nullptr);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Under test the page's console goes to standard output, which the
  // end-to-end harness keeps beside each launch's other logs.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, d.automation);
  fit_rendering_to_machine(settings);

  connect_bridge(view);
  watch_page_process(view);
  watch_input_fences(view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  // The first frame counts once the front-end has mounted into #app; the
  // start has shown all once the tree, the editor and the preview are filled.
  startup_report::report_first_frame(view, "document.querySelector('#app > *') !== null",
                                     "document.querySelector('.tree-body .row') && "
                                     "document.querySelector('.cm-content')?.textContent && "
                                     "document.querySelector('.preview article .md-block')");
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);

  d.main_window = window;
  d.main_view = view;
  d.outbox->add_bridge_view(view);

  std::string url = std::string(kAppRoot) + std::string(wc.url);
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return window;
}

}  // namespace quillnest::desktop
