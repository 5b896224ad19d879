#include "line_index/line_index.hpp"

#include <algorithm>
#include <cstring>

namespace quillnest::md {

LineIndex build_line_index(std::string_view text) {
  LineIndex index;
  index.len = text.size();
  index.starts.push_back(0);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // memchr scans a word (or vector) at a time.
  for (const char* p = begin; p < end;) {
    const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (hit == nullptr) break;
    p = static_cast<const char*>(hit) + 1;
    index.starts.push_back(static_cast<std::uint64_t>(p - begin));
  }
  return index;
}

std::uint64_t line_of(const LineIndex& index, std::uint64_t offset) {
  const auto past = std::upper_bound(index.starts.begin(), index.starts.end(), offset);
  return static_cast<std::uint64_t>(past - index.starts.begin());
}

}  // namespace quillnest::md
