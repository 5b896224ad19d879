// A bare GTK window with a WebKit view, reporting its first frame the way the
// application does: the floor any webview design starts from. It draws the
// way the application draws on this machine (its own rendering policy); with
// the argument "composited", with WebKit's default of composited layers
// instead. With the argument "cjk" its page is Chinese text, which also loads
// the CJK font the application's interface needs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

#include "rendering.hpp"
#include "startup_report.hpp"

namespace report = quillnest::desktop::startup_report;

namespace {

bool has_argument(int argc, char** argv, const char* word) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], word) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  report::mark("run");
  const bool cjk = has_argument(argc, argv, "cjk");
  gtk_init(nullptr, nullptr);
  report::mark("gtk");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (!has_argument(argc, argv, "composited")) quillnest::desktop::fit_rendering_to_machine(settings);
  report::report_first_frame(view, "true", "true");
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(view,
                            cjk ? "<!doctype html><html lang=\"zh-CN\"><body><h1>笔记</h1><p>新建笔记 · 工作空间</p></body></html>"
                                : "<!doctype html><html><body><h1>QuillNest</h1></body></html>",
                            "about:blank");
  gtk_widget_show_all(window);
  report::mark("window");
  gtk_main();
}
