#include "search_way_choice.hpp"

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
  if (apart)
    apart_ns_.fetch_add(apart->count(), std::memory_order_relaxed);
  else
    apart_failed_.store(true, std::memory_order_relaxed);
  joint_ns_.fetch_add(joint.count(), std::memory_order_relaxed);
  lines_left_.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace quillnest::render
