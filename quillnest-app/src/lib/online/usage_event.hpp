// The body of one usage event and its post to the telemetry endpoint.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillnest::online {

// Whole milliseconds since 1970-01-01 UTC; 0 for an earlier time.
std::uint64_t unix_millis(std::chrono::system_clock::time_point t);

// {"anonId":…,"event":…,"ts":…,"version":…}, compact, keys in byte order.
std::string write_usage_event(std::string_view anon_id, std::string_view event, std::uint64_t ts,
                              std::string_view version);

// POSTs `body` as application/json to `url` and waits for the response's
// head, at most `limit` in all (connecting included). Whatever comes back,
// an answer of any status or a failure, is dropped unread.
void post_usage_event(const std::string& url, const std::string& body, std::chrono::milliseconds limit);

// The page's usage-statistics switch as the page last told it; off until it
// does. The native close event is sent only while it is on.
class UsageSwitch {
 public:
  void set(bool on) { on_.store(on); }
  bool on() const { return on_.load(); }

 private:
  std::atomic<bool> on_{false};
};

}  // namespace quillnest::online
