#pragma once
// Which way a grammar's pattern sets are searched. Both ways give the same
// tokens; which is faster depends on the grammar (dense small tokens or big
// alternations favour the joint search, sparse matches searching apart), so
// the first lines a grammar tokenizes are run both ways and timed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "regex.hpp"

namespace quillnest::render {

class SearchWayChoice {
 public:
  // The chosen way, or none while lines are still being timed.
  std::optional<SearchWay> chosen() const;
  // One line timed both ways; `apart` is empty when that way ran out of retries.
  void record(std::optional<std::chrono::nanoseconds> apart, std::chrono::nanoseconds joint);

 private:
  std::atomic<int> lines_left_{48};
  std::atomic<std::int64_t> apart_ns_{0};
  std::atomic<std::int64_t> joint_ns_{0};
  std::atomic<bool> apart_failed_{false};
};

}  // namespace quillnest::render
