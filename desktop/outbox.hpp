// The one road from worker threads to the page: answers and events are queued
// in order and delivered on the GTK main thread, each as data through the
// page channel, so an event emitted before an answer reaches the page first.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ipc/host.hpp"
#include "ipc/request.hpp"
#include "page_channel.hpp"

namespace quillnest::desktop {

class Outbox : public ipc::Host {
 public:
  // With `keep_last`, the last event payload and answer stay after delivery
  // for replay (automation runs measure the road with them).
  explicit Outbox(bool keep_last) : keep_last_(keep_last) {}

  // Events go to every view registered here (the views that carry the bridge).
  void add_bridge_view(WebKitWebView* view);
  void remove_bridge_view(WebKitWebView* view);

  void emit(std::string_view event, std::string payload_json) override;
  void post_to_main(std::function<void()> task) override;
  // The answer of call `id` from `view`'s page; dropped when the view is gone.
  void answer(WebKitWebView* view, std::uint64_t id, ipc::Answer answer);

  // Main thread, automation runs only: sends the last event payload (or the
  // last answer's text, `answer`) again as the event `event`, nothing else.
  // False when there is none.
  bool replay(bool answer, std::string_view event);

 private:
  static gboolean drain(gpointer self);
  bool has_view(WebKitWebView* view) const;

  std::mutex lock_;
  std::deque<std::function<void()>> queue_;
  bool scheduled_ = false;
  // Main thread only:
  std::vector<WebKitWebView*> views_;
  PageChannel channel_;
  bool keep_last_;
  // Set by a large answer or event: once it has been handed over, the memory
  // it took goes back to the system.
  bool trim_after_batch_ = false;
  std::string last_event_;
  std::string last_answer_;
};

}  // namespace quillnest::desktop
