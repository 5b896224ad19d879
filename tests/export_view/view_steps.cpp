/*
 * Runs a list of steps against a web view, one at a time, on the GTK main loop. run_next() starts
 * a step and returns; the step's callback or timer reports the result and calls run_next() again,
 * until the list is used up and the loop quits. A single Runner carries the position and the
 * failure count through these callbacks. A failed step is counted and printed, and the walk goes
 * on.
 */
#include "view_steps.hpp"

#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace export_view {

namespace {

// Lives on the stack of run_steps(), which stays in gtk_main() while callbacks hold its address.
struct Runner {
  GtkWindow* window;
  WebKitWebView* view;
  std::vector<Step> steps;
  // Index of the step to start next. It is advanced as a step starts, so callbacks find the
  // running step at next - 1.
  size_t next = 0;
  int failures = 0;
  gulong load_handler = 0;
  gint64 check_deadline = 0;  // monotonic microseconds
};

// A check is read again until it holds or this long has passed: the page's
// observers and glides settle in their own time, later on a loaded machine.
constexpr gint64 kSettleMicros = 10 * G_USEC_PER_SEC;

void evaluate_check(Runner* r);

void run_next(Runner* r);

void after(Runner* r, unsigned ms) {
  g_timeout_add(ms, +[](gpointer data) -> gboolean {
    run_next(static_cast<Runner*>(data));
    return G_SOURCE_REMOVE;
  }, r);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* r = static_cast<Runner*>(data);
  // Disconnected after the first finished load, so that a later one, such as the reload after a
  // lost web process, does not start an extra step.
  g_signal_handler_disconnect(view, r->load_handler);
  r->load_handler = 0;
  after(r, 300);  // a frame or two for the page's scripts and observers
}

void on_checked(GObject* source, GAsyncResult* result, gpointer data) {
  auto* r = static_cast<Runner*>(data);
  const Step& step = r->steps[r->next - 1];
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  std::string got;
  if (value) {
    char* text = jsc_value_to_string(value);
    got = text;
    g_free(text);
    g_object_unref(value);
  } else {
    // A script error becomes the text that was read, so it is retried like any wrong answer and
    // shown if it lasts.
    got = std::string("script error: ") + error->message;
    g_error_free(error);
  }
  bool ok = got == step.expect;
  // Until the deadline a mismatch is neither counted nor printed; the same script is run again
  // after 100 ms. A read that starts just before the deadline still counts if it matches.
  if (!ok && g_get_monotonic_time() < r->check_deadline) {
    g_timeout_add(100, +[](gpointer data) -> gboolean {
      evaluate_check(static_cast<Runner*>(data));
      return G_SOURCE_REMOVE;
    }, r);
    return;
  }
  if (!ok) ++r->failures;
  std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", step.what.c_str(),
              ok ? "" : ": got ", ok ? "" : (got + ", expected " + step.expect).c_str());
  std::fflush(stdout);
  run_next(r);
}

void evaluate_check(Runner* r) {
  const Step& step = r->steps[r->next - 1];
  webkit_web_view_evaluate_javascript(r->view, step.text.c_str(), -1, nullptr, nullptr, nullptr, on_checked, r);
}

// Builds a key event by hand and gives it straight to GTK, so no display server input is needed.
// Modifiers are set only as state bits; no separate press of the control key is sent.
void send_key(Runner* r, GdkEventType type, const Step& step) {
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(r->view));
  GdkDisplay* display = gdk_window_get_display(target);
  GdkEvent* event = gdk_event_new(type);
  // gdk_event_free() drops a reference to the window, so the event needs one of its own.
  event->key.window = GDK_WINDOW(g_object_ref(target));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = step.modifiers;
  event->key.keyval = step.keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // Fills in the keycode and group that the current keymap has for this key, taking the first
  // entry. If there is none, both stay zero.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), step.keyval, &keys, &count)) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
    g_free(keys);
  }
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  auto* r = static_cast<Runner*>(data);
  const Step& step = r->steps[r->next - 1];
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // A missing surface and a PNG that cannot be written both count as a failure; just the first
  // comes with an error to print.
  if (!surface || cairo_surface_write_to_png(surface, step.text.c_str()) != CAIRO_STATUS_SUCCESS) {
    ++r->failures;
    std::printf("FAIL snapshot %s%s%s\n", step.text.c_str(), error ? ": " : "", error ? error->message : "");
    if (error) g_error_free(error);
  } else {
    std::printf("ok   snapshot %s\n", step.text.c_str());
  }
  if (surface) cairo_surface_destroy(surface);
  run_next(r);
}

// The page count from the page tree of an uncompressed PDF, as the
// system's PDF writer makes it.
std::string pdf_pages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string pdf = text.str();
  // If the page tree is missing, the inner search gives npos, the outer one then finds nothing
  // either, and the text below is returned. Otherwise 6 skips "/Count", so "/Count 6" is read as
  // 6.
  size_t count = pdf.find("/Count", pdf.find("/Type /Pages"));
  if (count == std::string::npos) return "no page tree";
  return std::to_string(std::atoi(pdf.c_str() + count + 6));
}

void print_page(Runner* r, const Step& step) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  std::string uri = "file://" + step.text;
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
  WebKitPrintOperation* operation = webkit_print_operation_new(r->view);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  // Only counts and prints. The walk moves on from the finished handler, which WebKitGTK also
  // calls after a failure.
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
    auto* r = static_cast<Runner*>(data);
    ++r->failures;
    std::printf("FAIL print: %s\n", error->message);
  }), r);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer data) {
    auto* r = static_cast<Runner*>(data);
    const Step& step = r->steps[r->next - 1];
    std::string got = pdf_pages(step.text);
    bool ok = got == step.expect;
    if (!ok) ++r->failures;
    std::printf("%s printed %s%s%s\n", ok ? "ok  " : "FAIL", step.text.c_str(), ok ? ": " : ": got ",
                ok ? got.c_str() : (got + ", expected " + step.expect).c_str());
    std::fflush(stdout);
    // Releases the reference from webkit_print_operation_new(), which kept the operation alive
    // while it ran.
    g_object_unref(operation);
    run_next(r);
  }), r);
  webkit_print_operation_print(operation);
}

void run_next(Runner* r) {
  if (r->next == r->steps.size()) {
    gtk_main_quit();
    return;
  }
  // The reference stays good during the step because the list does not change once the walk has
  // begun.
  const Step& step = r->steps[r->next++];
  switch (step.kind) {
    case Step::Load:
      // Connected before the load is requested, so its end cannot be missed.
      r->load_handler = g_signal_connect(r->view, "load-changed", G_CALLBACK(on_load_changed), r);
      webkit_web_view_load_uri(r->view, step.text.c_str());
      break;
    case Step::Check:
      // Set once per step and not per reading, so retries share one limit of ten seconds.
      r->check_deadline = g_get_monotonic_time() + kSettleMicros;
      evaluate_check(r);
      break;
    case Step::Key:
      // The page gets the keys only if the view has the focus.
      gtk_widget_grab_focus(GTK_WIDGET(r->view));
      send_key(r, GDK_KEY_PRESS, step);
      send_key(r, GDK_KEY_RELEASE, step);
      after(r, 50);
      break;
    case Step::Wait:
      after(r, step.wait_ms);
      break;
    case Step::Print:
      print_page(r, step);
      break;
    case Step::Snapshot:
      webkit_web_view_get_snapshot(r->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                   on_snapshot, r);
      break;
  }
}

}  // namespace

// These helpers fill a Step by position. text holds the address, script or file path, depending on
// the kind.
Step load(std::string url) { return {Step::Load, "", std::move(url), ""}; }
Step check(std::string what, std::string script, std::string expect) {
  return {Step::Check, std::move(what), std::move(script), std::move(expect)};
}
Step key(guint keyval, GdkModifierType modifiers) { return {Step::Key, "", "", "", keyval, modifiers}; }
Step wait(unsigned ms) { return {Step::Wait, "", "", "", 0, GdkModifierType(0), ms}; }
Step snapshot(std::string png_path) { return {Step::Snapshot, "", std::move(png_path), ""}; }
Step print_to_pdf(std::string pdf_path, std::string expect) {
  return {Step::Print, "", std::move(pdf_path), std::move(expect)};
}

// Many large pages in one view on a loaded machine may cost the view its web
// process: the page comes back, and the check being read again finds it.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  std::printf("note the web process ended (%s); the page is loaded again\n",
              reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash");
  std::fflush(stdout);
  webkit_web_view_reload(view);
}

// Blocks until the last step is done and returns how many failures were counted.
int run_steps(GtkWindow* window, WebKitWebView* view, std::vector<Step> steps) {
  Runner runner{window, view, std::move(steps)};
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  run_next(&runner);
  gtk_main();
  return runner.failures;
}

}  // namespace export_view
