#include "doc/source_lines.hpp"

#include <algorithm>

namespace quillnest::md {

SourceLines::SourceLines(std::string_view text)
    : text_(text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') starts_.push_back(i + 1);
  }
}

std::uint64_t SourceLines::line_start(int line) const {
  if (line < 1) return 0;
  const auto i = static_cast<std::size_t>(line - 1);
  return i < starts_.size() ? starts_[i] : text_.size();
}

std::uint64_t SourceLines::offset(int line, int column) const {
  const std::uint64_t start = line_start(line);
  if (column < 1) return start;
  return std::min<std::uint64_t>(start + static_cast<std::uint64_t>(column - 1), text_.size());
}

}  // namespace quillnest::md
