#include "doc/definitions.hpp"

#include <cmark-gfm.h>
#include <cmark-gfm/utf8.h>

#include <cstdint>
#include <optional>

#include "doc/brackets.hpp"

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

// Calls `found` with the offset of every "]:" that may end the label of a
// definition, and the offset of the "[" that opens its line (past container
// markers) or npos.
template <class Found>
void for_each_definition_end(std::string_view text, Found found) {
  std::size_t from = 0;  // always the start of a line
  for (;;) {
    const std::size_t label_end = text.find("]:", from);
    if (label_end == std::string_view::npos) return;
    const std::size_t brk = label_end == 0 ? std::string_view::npos : text.find_last_of("\r\n", label_end - 1);
    const std::size_t begin = brk == std::string_view::npos || brk < from ? from : brk + 1;
    const std::string_view lead = strip_container_markers(text.substr(begin, label_end - begin));
    // A label opens the line, or began on an earlier line (none opens here).
    if (lead.starts_with('[') || !has_unescaped_open_bracket(lead)) {
      found(label_end, lead.starts_with('[') ? static_cast<std::size_t>(lead.data() - text.data()) : std::string_view::npos);
      from = label_end + 2;
      continue;
    }
    // Later "]:" on this line follow the same bracket: go to the next line.
    const std::size_t next = text.find_first_of("\r\n", label_end);
    if (next == std::string_view::npos) return;
    from = next + 1;
  }
}

bool escaped_at(std::string_view text, std::size_t at) {
  std::size_t backslashes = 0;
  while (backslashes < at && text[at - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 1;
}

// A label holds no unescaped bracket and, in the parser, at most 999 bytes;
// the search back for its opening bracket stops a little past that.
constexpr std::size_t kLabelSearch = 1024;

// The text between the unescaped "[" that opens the label ending at
// `label_end` and that end, or nothing.
std::optional<std::string_view> label_before(std::string_view text, std::size_t label_end) {
  const std::size_t floor = label_end > kLabelSearch ? label_end - kLabelSearch : 0;
  for (std::size_t at = label_end; at > floor;) {
    --at;
    const char c = text[at];
    if ((c == '[' || c == ']') && !escaped_at(text, at)) {
      if (c == ']') return std::nullopt;
      return text.substr(at + 1, label_end - at - 1);
    }
  }
  return std::nullopt;
}

bool is_cmark_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::vector<std::string_view> definition_labels(std::string_view text) {
  std::vector<std::string_view> labels;
  for_each_definition_end(text, [&](std::size_t label_end, std::size_t line_open) {
    const std::optional<std::string_view> label = label_before(text, label_end);
    if (label) labels.push_back(*label);
    // A footnote's label may hold brackets: it runs from the "[^" that
    // opens the line.
    if (line_open != std::string_view::npos && text.substr(line_open, 2) == "[^") {
      const std::string_view footnote = text.substr(line_open + 1, label_end - line_open - 1);
      if (!label || label->data() != footnote.data()) labels.push_back(footnote);
    }
  });
  return labels;
}

std::string normalize_label(std::string_view label) {
  cmark_mem* mem = cmark_get_default_mem_allocator();
  cmark_strbuf folded;
  cmark_strbuf_init(mem, &folded, static_cast<bufsize_t>(label.size()) + 1);
  cmark_utf8proc_case_fold(&folded, reinterpret_cast<const std::uint8_t*>(label.data()),
                           static_cast<bufsize_t>(label.size()));
  std::string out;
  out.reserve(static_cast<std::size_t>(folded.size));
  // A footnote's key is the text after "^", trimmed like any other label.
  const std::size_t lead = folded.size > 0 && folded.ptr[0] == '^' ? 1 : 0;
  bool space = false;
  for (bufsize_t i = 0; i < folded.size; ++i) {
    const char c = static_cast<char>(folded.ptr[i]);
    if (is_cmark_space(c)) {
      space = out.size() > lead;
    } else {
      if (space) out += ' ';
      out += c;
      space = false;
    }
  }
  cmark_strbuf_free(&folded);
  return out;
}

void LabelSet::add(std::string_view raw) {
  // Inside a quote or a list item a label's later lines carry the
  // container's markers, which the parser strips and the raw text keeps.
  if (has_line_break(raw)) {
    any = true;
  } else {
    keys.insert(normalize_label(raw));
  }
}

bool LabelSet::meets(const LabelSet& other) const {
  if (empty() || other.empty()) return false;
  if (any || other.any) return true;
  const LabelSet& small = keys.size() <= other.keys.size() ? *this : other;
  const LabelSet& large = &small == this ? other : *this;
  for (const std::string& key : small.keys) {
    if (large.keys.contains(key)) return true;
  }
  return false;
}

LabelSet defined_labels(std::string_view text) {
  LabelSet set;
  for (std::string_view label : definition_labels(text)) set.add(label);
  return set;
}

LabelSet referenced_labels(std::string_view text) {
  LabelSet set;
  for_each_bracketed(text, [&](std::string_view label) { set.add(label); });
  return set;
}

}  // namespace quillnest::md
