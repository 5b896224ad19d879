#include "doc/continuation.hpp"

#include <optional>
#include <string>

#include "doc/block_html.hpp"
#include "doc/unicode.hpp"

namespace quillnest::md {
namespace {

// The first line at or after `at` that is not blank, without its line end.
// Lines end where the parser ends them: at a line feed or a carriage return
// (a CR LF pair then leaves an empty, blank line between the two).
std::optional<std::string_view> first_nonblank_line(std::string_view text, std::uint64_t at) {
  std::size_t from = at;
  while (from < text.size()) {
    const std::size_t brk = text.find_first_of("\r\n", from);
    const std::size_t end = brk == std::string_view::npos ? text.size() : brk;
    const std::string_view line = text.substr(from, end - from);
    if (!is_blank(line)) return line;
    from = end + 1;
  }
  return std::nullopt;
}

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool next_line_indented(std::string_view text, std::uint64_t at) {
  const std::optional<std::string_view> line = first_nonblank_line(text, at);
  return line && is_space_or_tab(line->front());
}

bool next_line_is_list_item(std::string_view text, std::uint64_t at) {
  const std::optional<std::string_view> line = first_nonblank_line(text, at);
  if (!line) return false;
  std::size_t marker = 0;
  const char first = line->front();
  if (first == '-' || first == '+' || first == '*') {
    marker = 1;
  } else {
    while (marker < line->size() && is_digit((*line)[marker])) ++marker;
    if (marker == 0 || marker > 9 || marker == line->size()) return false;
    const char delimiter = (*line)[marker];
    if (delimiter != '.' && delimiter != ')') return false;
    ++marker;
  }
  // A marker that ends its line still opens an item (its text may follow on
  // indented lines), and continues a list after a blank line.
  return marker == line->size() || is_space_or_tab((*line)[marker]);
}

bool nonblank_line_follows(std::string_view text, std::uint64_t at) {
  return first_nonblank_line(text, at).has_value();
}

bool line_starts_indented(std::string_view text, std::uint64_t at) {
  const std::size_t lf = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  const std::size_t begin = lf == std::string_view::npos ? 0 : lf + 1;
  return begin < text.size() && is_space_or_tab(text[begin]);
}

bool quote_continues(std::string_view region, const MarkdownOptions& options) {
  std::string probe = "> z";
  probe += region;
  const std::optional<std::vector<RenderedBlock>> blocks = render_blocks_html(probe, options);
  return !blocks || blocks->empty() || blocks->front().end > 3;
}

}  // namespace quillnest::md
