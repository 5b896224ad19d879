/*
 * Builds the gate on condition_variable_any, whose waits take a stop token and end on a stop
 * request without a separate notification.
 */
#include "agent/capture_switch.hpp"

namespace quillnest::agent {

void CaptureSwitch::set(bool on) {
  enabled_.store(on);
  std::lock_guard lock(gate_);
  wake_.notify_one();
}

void CaptureSwitch::wait_while_off(std::stop_token stop) {
  std::unique_lock lock(gate_);
  wake_.wait(lock, stop, [this] { return enabled_.load(); });
}

void CaptureSwitch::sleep(std::chrono::milliseconds interval, std::stop_token stop) {
  std::unique_lock lock(gate_);
  // The predicate is never true, so a wake-up from set() does not shorten the sleep.
  wake_.wait_for(lock, stop, interval, [] { return false; });
}

}  // namespace quillnest::agent
