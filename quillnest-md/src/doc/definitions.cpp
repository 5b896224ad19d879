#include "doc/definitions.hpp"

namespace quillnest::md {
namespace {

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of a list marker and the white space after it at the start of `s`.
std::size_t list_marker_length(std::string_view s) {
  std::size_t n = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+' || s[0] == '*')) {
    n = 1;
  } else {
    while (n < s.size() && is_digit(s[n])) ++n;
    if (n == 0 || n == s.size() || (s[n] != '.' && s[n] != ')')) return 0;
    ++n;
  }
  if (n < s.size() && !is_space_or_tab(s[n])) return 0;
  return n;
}

// What is left of a line once the markers of quotes and list items that
// contain it are passed.
std::string_view strip_container_markers(std::string_view line) {
  for (;;) {
    std::size_t i = 0;
    while (i < line.size() && is_space_or_tab(line[i])) ++i;
    line.remove_prefix(i);
    if (!line.empty() && line[0] == '>') {
      line.remove_prefix(1);
      continue;
    }
    const std::size_t marker = list_marker_length(line);
    if (marker == 0) return line;
    line.remove_prefix(marker);
  }
}

bool has_unescaped_open_bracket(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '[') {
      return true;
    }
  }
  return false;
}

}  // namespace

bool may_hold_definitions(std::string_view text) {
  std::size_t from = 0;  // always the start of a line
  for (;;) {
    const std::size_t label_end = text.find("]:", from);
    if (label_end == std::string_view::npos) return false;
    const std::size_t brk = label_end == 0 ? std::string_view::npos : text.find_last_of("\r\n", label_end - 1);
    const std::size_t begin = brk == std::string_view::npos || brk < from ? from : brk + 1;
    const std::string_view lead = strip_container_markers(text.substr(begin, label_end - begin));
    // A label opens the line, or began on an earlier line (none opens here).
    if (lead.starts_with('[') || !has_unescaped_open_bracket(lead)) return true;
    // Later "]:" on this line follow the same bracket: go to the next line.
    const std::size_t next = text.find_first_of("\r\n", label_end);
    if (next == std::string_view::npos) return false;
    from = next + 1;
  }
}

}  // namespace quillnest::md
