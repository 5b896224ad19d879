// A close that the page was asked to finish ends even when the page never
// does: a few seconds after the request the window goes anyway (later only
// while the request still waits behind keys a live page is handling, or a
// file dialog is open), and a page whose web process died is not asked at
// all. Whatever the page typed and the native documents hold unsaved is
// written as the window goes.
#include <algorithm>
#include <string>

#include "desktop.hpp"
#include "documents/unsaved_documents.hpp"
#include "log/log.hpp"

namespace quillnest::desktop {

namespace {

guint overdue_timer = 0;
gint64 close_deadline_us = 0;
bool close_delivered = false;

// What the page has once the request reaches it late (behind many keys).
constexpr gint64 kDeliveredGraceUs = 2 * G_USEC_PER_SEC;
constexpr guint kOverdueCheckMs = 250;

void destroy_main_window() {
  if (desktop().main_window) gtk_widget_destroy(GTK_WIDGET(desktop().main_window));
}

gboolean on_close_overdue(gpointer) {
  const gint64 now = g_get_monotonic_time();
  if (now < close_deadline_us) return G_SOURCE_CONTINUE;
  // The request still waits behind keys a live page is working through, or
  // the page asks the user where a note goes.
  if ((!close_delivered && page_responsive()) || desktop().open_file_dialogs > 0) return G_SOURCE_CONTINUE;
  overdue_timer = 0;
  log::warn(log::kAppTarget, "页面在 " + std::to_string(kCloseGraceSeconds) + " 秒内没有关闭窗口，直接关闭");
  destroy_main_window();
  return G_SOURCE_REMOVE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  Desktop& d = desktop();
  // Its listeners went with it: the next close needs no answer.
  d.close_listeners = 0;
  log::warn(log::kAppTarget, reason == WEBKIT_WEB_PROCESS_CRASHED ? "页面进程崩溃" : "页面进程因内存不足退出");
  if (overdue_timer != 0) {
    g_source_remove(overdue_timer);
    overdue_timer = 0;
    destroy_main_window();
  }
}

}  // namespace

void watch_page_process(WebKitWebView* view) {
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
}

void close_handed_to_page() {
  if (overdue_timer != 0) return;
  log::info(log::kAppTarget, "关闭窗口：等页面保存后关闭");
  close_delivered = false;
  close_deadline_us = g_get_monotonic_time() + kCloseGraceSeconds * G_USEC_PER_SEC;
  overdue_timer = g_timeout_add(kOverdueCheckMs, on_close_overdue, nullptr);
}

void close_request_delivered() {
  close_delivered = true;
  close_deadline_us = std::max(close_deadline_us, g_get_monotonic_time() + kDeliveredGraceUs);
}

void save_before_exit(Desktop& d) {
  if (overdue_timer != 0) g_source_remove(overdue_timer);
  overdue_timer = 0;
  documents::save_unsaved_documents(*d.app->state.open_documents);
}

}  // namespace quillnest::desktop
