#include "line_index/line_index.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quillnest::md {
namespace {

// Appends i + 1 for every line feed at byte i of [from, to).
void add_line_starts_bytewise(std::string_view text, std::size_t from, std::size_t to, std::vector<std::uint64_t>& starts) {
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
}

}  // namespace

LineIndex build_line_index(std::string_view text) {
  LineIndex index;
  index.len = text.size();
  index.starts.reserve(text.size() / 32 + 1);
  index.starts.push_back(0);
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: the high bit of each byte of `found` is set
    // exactly where that byte is a line feed (no carries between bytes).
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0AULL;
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      const std::uint64_t x = word ^ kLineFeeds;
      std::uint64_t found = ~(((x & kLow7) + kLow7) | x | kLow7);
      while (found != 0) {
        index.starts.push_back(i + static_cast<std::size_t>(std::countr_zero(found)) / 8 + 1);
        found &= found - 1;
      }
    }
  }
  add_line_starts_bytewise(text, i, text.size(), index.starts);
  return index;
}

std::uint64_t line_of(const LineIndex& index, std::uint64_t offset) {
  const auto past = std::upper_bound(index.starts.begin(), index.starts.end(), offset);
  return static_cast<std::uint64_t>(past - index.starts.begin());
}

}  // namespace quillnest::md
