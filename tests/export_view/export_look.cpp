// Opens exported files in a fresh web view, as a reader would who has
// nothing but the file: waits until a page's fonts are ready, compares what a
// script reads from it with the text expected for that page, saves a
// snapshot, and fails when a page asked for anything that is not inside its
// file.
//   export_look <script> (<file.html> <snapshot.png or -> <expected>)...
// An empty script checks nothing; "-" saves no snapshot.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "view_steps.hpp"

namespace {

std::set<std::string> pages;
int outside_requests = 0;

void on_resource(WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request, gpointer) {
  std::string uri = webkit_uri_request_get_uri(request);
  if (uri.rfind("data:", 0) == 0 || uri.rfind("about:", 0) == 0 || pages.count(uri)) return;
  std::printf("FAIL outside request %s\n", uri.c_str());
  ++outside_requests;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr, "usage: %s <script> (<file.html> <snapshot.png|-> <expected>)...\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  const std::string script = argv[1];
  std::vector<export_view::Step> steps;
  for (int i = 2; i + 2 < argc; i += 3) {
    GError* error = nullptr;
    char* uri = g_filename_to_uri(argv[i], nullptr, &error);
    if (!uri) {
      std::fprintf(stderr, "%s\n", error->message);
      return 2;
    }
    pages.insert(uri);
    steps.push_back(export_view::load(uri));
    g_free(uri);
    steps.push_back(export_view::check("fonts ready", "document.fonts.status", "loaded"));
    if (!script.empty()) steps.push_back(export_view::check(std::string("reads as expected: ") + argv[i], script, argv[i + 2]));
    if (std::string(argv[i + 1]) != "-") {
      steps.push_back(export_view::wait(300));
      steps.push_back(export_view::snapshot(argv[i + 1]));
    }
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 800);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  g_signal_connect(view, "resource-load-started", G_CALLBACK(on_resource), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);

  int failures = export_view::run_steps(GTK_WINDOW(window), view, std::move(steps)) + outside_requests;
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
