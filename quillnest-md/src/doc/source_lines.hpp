#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillnest::md {

// Turns cmark-gfm's source positions back into byte offsets. The parser ends
// a line at LF, CR LF or a lone CR; this follows it, unlike the LF-only
// LineIndex. (It also reads a NUL byte as U+FFFD, three columns wide, but a
// top-level block never starts after a NUL on its line, and only starts are
// taken from the parser.)
class SourceLines {
 public:
  explicit SourceLines(std::string_view text);

  // Start of 1-based `line`; the text's length past the last line.
  std::uint64_t line_start(int line) const;

  // Byte offset of 1-based `column` on 1-based `line`.
  std::uint64_t offset(int line, int column) const;

 private:
  std::string_view text_;
  std::vector<std::uint64_t> starts_;
};

}  // namespace quillnest::md
