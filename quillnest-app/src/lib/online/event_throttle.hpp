// At most one usage event of a name in any 60 seconds, counted from the
// name's last accepted send (refused calls do not move the window).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillnest::online {

inline constexpr std::chrono::seconds kEventWindow{60};

class EventThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit EventThrottle(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  // True, and now recorded as the name's last send, when the name may go
  // out now. Names compare byte for byte.
  bool should_send(std::string_view name);

 private:
  std::function<Clock::time_point()> now_;
  std::mutex lock_;
  std::unordered_map<std::string, Clock::time_point> last_sent_;
};

}  // namespace quillnest::online
