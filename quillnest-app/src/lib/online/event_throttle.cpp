#include "online/event_throttle.hpp"

namespace quillnest::online {

bool EventThrottle::should_send(std::string_view name) {
  std::lock_guard guard(lock_);
  const Clock::time_point now = now_();
  auto [it, inserted] = last_sent_.try_emplace(std::string(name), now);
  if (inserted) return true;
  // A clock that reads earlier than the stored instant counts as no time passed.
  if (now < it->second || now - it->second < kEventWindow) return false;
  it->second = now;
  return true;
}

}  // namespace quillnest::online
