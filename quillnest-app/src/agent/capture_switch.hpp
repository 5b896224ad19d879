// The capture switch as the capture thread sees it: a mirror of `enabled`
// of the agent store, with the gate on which the thread waits while it is off.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace quillnest::agent {

class CaptureSwitch {
 public:
  bool on() const { return enabled_.load(); }

  // Stores the value first, then wakes the waiting thread while holding the
  // gate's mutex: a thread that read "off" but has not waited yet re-reads
  // the switch under that mutex, so the wake-up cannot be lost.
  void set(bool on);

  // Waits while the switch is off, checking it under the gate's mutex
  // before each wait. Returns once it is on, or when `stop` is requested.
  void wait_while_off(std::stop_token stop);

  // Sleeps for `interval`; only a stop request ends it early.
  void sleep(std::chrono::milliseconds interval, std::stop_token stop);

 private:
  std::atomic<bool> enabled_{false};
  std::mutex gate_;
  std::condition_variable_any wake_;
};

}  // namespace quillnest::agent
