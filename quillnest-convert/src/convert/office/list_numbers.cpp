#include "convert/office/list_numbers.hpp"

#include <algorithm>
#include <limits>

namespace quillnest::convert {

namespace {

constexpr std::uint64_t kNotBegun = std::numeric_limits<std::uint64_t>::max();

}  // namespace

std::uint64_t ListNumbers::next(int level, std::uint64_t start) {
  size_t at = static_cast<size_t>(std::max(level, 0));
  counts_.resize(at + 1, kNotBegun);
  std::uint64_t& count = counts_[at];
  count = count == kNotBegun ? start : count + 1;
  return count;
}

}  // namespace quillnest::convert
