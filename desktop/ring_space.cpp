#include "ring_space.hpp"

#include <algorithm>

namespace quillnest::desktop {

std::optional<std::size_t> RingSpace::take(std::size_t size) {
  size = std::max<std::size_t>(size, 1);  // every piece non-empty: offsets stay distinct
  if (size > capacity_) return std::nullopt;
  std::size_t at = 0;
  if (!taken_.empty()) {
    const std::size_t oldest = taken_.front().offset;
    const std::size_t end = taken_.back().offset + taken_.back().size;
    if (end > oldest) {  // in flight: [oldest, end); free after it, then before it
      if (capacity_ - end >= size)
        at = end;
      else if (oldest >= size)
        at = 0;
      else
        return std::nullopt;
    } else {  // wrapped: in flight are [oldest, capacity) and [0, end)
      if (oldest - end < size) return std::nullopt;
      at = end;
    }
  }
  taken_.push_back({at, size, false});
  return at;
}

void RingSpace::give_back(std::size_t offset) {
  auto it = std::find_if(taken_.begin(), taken_.end(), [&](const Taken& t) { return t.offset == offset; });
  if (it != taken_.end()) it->returned = true;
  while (!taken_.empty() && taken_.front().returned) taken_.pop_front();
}

}  // namespace quillnest::desktop
