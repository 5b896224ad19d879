#include "search_way_choice.hpp"

#include <algorithm>

namespace quillnest::render {

std::optional<SearchWay> SearchWayChoice::chosen() const {
  if (lines_left_.load(std::memory_order_relaxed) > 0)
    return std::nullopt;
  if (apart_failed_.load(std::memory_order_relaxed))
    return SearchWay::joint;
  return apart_ns_.load(std::memory_order_relaxed) < joint_ns_.load(std::memory_order_relaxed) ? SearchWay::apart
                                                                                               : SearchWay::joint;
}

void SearchWayChoice::record(std::optional<std::chrono::nanoseconds> apart, std::chrono::nanoseconds joint) {
  if (!apart) {
    apart_failed_.store(true, std::memory_order_relaxed);
  } else {
    // A line's time counts at most a few times the other way's, so that a
    // thread preempted during one run does not decide alone.
    constexpr std::int64_t kMaxRatio = 4;
    apart_ns_.fetch_add(std::min(apart->count(), kMaxRatio * joint.count()), std::memory_order_relaxed);
    joint_ns_.fetch_add(std::min(joint.count(), kMaxRatio * apart->count()), std::memory_order_relaxed);
  }
  lines_left_.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace quillnest::render
