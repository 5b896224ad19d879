#include "doc/front_matter.hpp"

#include <cstring>

#include "doc/unicode.hpp"

namespace quillnest::md {
namespace {

// The line that begins at `from`, its line feed included when it has one.
std::string_view line_at(std::string_view text, std::size_t from) {
  const void* lf = std::memchr(text.data() + from, '\n', text.size() - from);
  const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1 : text.size();
  return text.substr(from, end - from);
}

std::string_view trim_end(std::string_view line) { return line.substr(0, trimmed_length(line)); }

}  // namespace

std::uint64_t front_matter_end(std::string_view text) {
  const std::string_view first = line_at(text, 0);
  if (!first.ends_with('\n') || trim_end(first) != "---") return 0;
  std::size_t total = first.size();
  while (total < text.size()) {
    const std::string_view line = line_at(text, total);
    total += line.size();
    const std::string_view content = trim_end(line);
    if (content == "---" || content == "...") return total;
    if (content.empty()) return 0;
    if (total == text.size()) return 0;
  }
  return 0;
}

}  // namespace quillnest::md
