// What the commands need of the desktop around them. The desktop layer
// implements it over GTK and WebKit; tests implement it with recorders.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quillnest::ipc {

class Host {
 public:
  virtual ~Host() = default;

  // Sends an event to every view that carries the bridge. Events and answers
  // share one first-in-first-out road to the page: whatever was sent first
  // arrives first. Callable from any thread.
  virtual void emit(std::string_view event, std::string payload_json) = 0;

  // Runs `task` on the event-loop thread, after everything posted before it.
  virtual void post_to_main(std::function<void()> task) = 0;
};

}  // namespace quillnest::ipc
