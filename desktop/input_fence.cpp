// Work that must wait until the page has handled every key typed before it.
// WebKit keeps the key events the page has not taken yet in a queue of its
// own, which nothing else we send joins: a menu click or a close request
// sent to the page at once would overtake keys still in that queue (the
// last words typed would land in the next note, or never be saved). So a
// marker key press goes into the view behind them, and the work runs once
// the page says it has seen the marker (bridge.js emits kInputSeenEvent).
#include <deque>
#include <functional>

#include "desktop.hpp"

namespace quillnest::desktop {

namespace {

struct Fence {
  std::function<void()> then;
  gint64 sent_us = 0;
  guint check = 0;
};

// Main thread only. Oldest first: markers reach the page in the order sent.
std::deque<Fence*> fences;
// Markers whose work ran without their answer: their answers, should they
// still come, belong to no fence waiting now.
unsigned answers_owed = 0;

// A page that is working through the keys (its web process answers) is
// waited for up to kFenceCapUs; one whose web process stopped answering for
// WebKit's own few seconds holds the work no longer than kFenceGraceUs.
constexpr guint kFenceCheckMs = 250;
constexpr gint64 kFenceGraceUs = 3 * G_USEC_PER_SEC;
constexpr gint64 kFenceCapUs = 30 * G_USEC_PER_SEC;

void run(Fence* fence) {
  if (fence->check != 0) g_source_remove(fence->check);
  std::function<void()> then = std::move(fence->then);
  delete fence;
  then();
}

gboolean on_check(gpointer data) {
  auto* fence = static_cast<Fence*>(data);
  const gint64 waited = g_get_monotonic_time() - fence->sent_us;
  if (waited < kFenceGraceUs || (waited < kFenceCapUs && page_responsive())) return G_SOURCE_CONTINUE;
  fence->check = 0;
  std::erase(fences, fence);
  ++answers_owed;
  run(fence);
  return G_SOURCE_REMOVE;
}

// The marker: F24 with Ctrl, Shift and Alt, which no keyboard sends. Sent
// to the view itself, so neither the window's focus nor a menu takes it.
bool send_marker(WebKitWebView* view) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  if (!window) return false;
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK;
  event->key.keyval = GDK_KEY_F24;
  if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window)))
    if (GdkDevice* keyboard = gdk_seat_get_keyboard(seat)) gdk_event_set_device(event, keyboard);
  gtk_widget_event(GTK_WIDGET(view), event);
  gdk_event_free(event);
  return true;
}

// Whatever was waiting runs: the page that would answer is gone.
void release_all() {
  answers_owed = 0;
  while (!fences.empty()) {
    Fence* fence = fences.front();
    fences.pop_front();
    run(fence);
  }
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) release_all();
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) { release_all(); }

}  // namespace

void watch_input_fences(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
}

void after_pending_input(std::function<void()> then) {
  WebKitWebView* view = desktop().main_view;
  if (!view || !shows_app_page(view) || !send_marker(view)) {
    then();
    return;
  }
  auto* fence = new Fence{std::move(then), g_get_monotonic_time()};
  fence->check = g_timeout_add(kFenceCheckMs, on_check, fence);
  fences.push_back(fence);
}

bool page_responsive() {
  WebKitWebView* view = desktop().main_view;
  return view && webkit_web_view_get_is_web_process_responsive(view);
}

void input_seen() {
  if (answers_owed > 0) {
    --answers_owed;
    return;
  }
  if (fences.empty()) return;
  Fence* fence = fences.front();
  fences.pop_front();
  run(fence);
}

}  // namespace quillnest::desktop
