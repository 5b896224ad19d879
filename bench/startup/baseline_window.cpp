// A bare GTK window with a WebKit view, reporting its first frame the way the
// application does: the floor any webview design starts from.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(
      view, "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return true;", -1,
      nullptr, nullptr, nullptr, nullptr,
      +[](GObject*, GAsyncResult*, gpointer) {
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
      },
      nullptr);
}

int main() {
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(view, "<!doctype html><html><body><h1>QuillNest</h1></body></html>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
}
