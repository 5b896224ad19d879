#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillnest::md {

// Line starts of one text. Only the line feed starts a line: a carriage
// return stays on the line it ends, a lone one starts nothing.
struct LineIndex {
  std::vector<std::uint64_t> starts;  // 0, then the offset after every LF
  std::uint64_t len = 0;              // byte length of the text
};

LineIndex build_line_index(std::string_view text);

// 1-based line on which byte offset `offset` lies.
std::uint64_t line_of(const LineIndex& index, std::uint64_t offset);

}  // namespace quillnest::md
