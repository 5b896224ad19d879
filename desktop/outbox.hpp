// The one road from worker threads to the page: answers and events are queued
// in order and delivered on the GTK main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "ipc/host.hpp"

namespace quillnest::desktop {

class Outbox : public ipc::Host {
 public:
  // Events go to every view registered here (the views that carry the bridge).
  void add_bridge_view(WebKitWebView* view);
  void remove_bridge_view(WebKitWebView* view);

  void emit(std::string_view event, std::string payload_json) override;
  void post_to_main(std::function<void()> task) override;

 private:
  // Main thread: hands the event to every bridge view.
  void emit_now(std::string_view event, const std::string& payload_json);
  static gboolean drain(gpointer self);

  std::mutex lock_;
  std::deque<std::function<void()>> queue_;
  bool scheduled_ = false;
  std::vector<WebKitWebView*> views_;  // main thread only
};

}  // namespace quillnest::desktop
