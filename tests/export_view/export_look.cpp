// Opens one exported file in a fresh web view, as a reader would who has
// nothing but the file: waits until its fonts are ready, compares what a
// script reads from the page with the expected text, saves a snapshot, and
// fails when the page asked for anything that is not inside the file.
//   export_look <file.html> <snapshot.png> [<script> <expected>]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "view_steps.hpp"

namespace {

int outside_requests = 0;

void on_resource(WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request, gpointer) {
  std::string uri = webkit_uri_request_get_uri(request);
  if (uri.rfind("data:", 0) == 0 || uri.rfind("about:", 0) == 0) return;
  // The file itself is the only local address the page may load.
  static std::string page;
  if (page.empty()) {
    page = uri;
    return;
  }
  std::printf("FAIL outside request %s\n", uri.c_str());
  ++outside_requests;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s <file.html> <snapshot.png> [<script> <expected>]\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  GError* error = nullptr;
  char* uri = g_filename_to_uri(argv[1], nullptr, &error);
  if (!uri) {
    std::fprintf(stderr, "%s\n", error->message);
    return 2;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 800);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  g_signal_connect(view, "resource-load-started", G_CALLBACK(on_resource), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);

  std::vector<export_view::Step> steps{
      export_view::load(uri),
      export_view::check("fonts ready", "document.fonts.status", "loaded"),
  };
  if (argc == 5) steps.push_back(export_view::check("the page reads as expected", argv[3], argv[4]));
  steps.push_back(export_view::wait(300));
  steps.push_back(export_view::snapshot(argv[2]));
  g_free(uri);
  int failures = export_view::run_steps(GTK_WINDOW(window), view, std::move(steps)) + outside_requests;
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
