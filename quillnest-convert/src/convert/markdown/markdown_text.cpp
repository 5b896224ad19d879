#include "convert/markdown/markdown_text.hpp"

#include <algorithm>

namespace quillnest::convert {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Characters that may open or close inline syntax anywhere in a line. "$"
// opens math in the preview; "<" raw HTML or an autolink.
bool always_escaped(char c) {
  switch (c) {
    case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '>':
    case '|': case '~': case '$':
      return true;
    default:
      return false;
  }
}

// An "&" that would read as a character reference: "&name;" or "&#...;".
bool starts_entity(std::string_view text, size_t at) {
  size_t i = at + 1;
  if (i < text.size() && text[i] == '#') ++i;
  size_t begin = i;
  while (i < text.size() && i - begin < 32 &&
         ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= '0' && text[i] <= '9')))
    ++i;
  return i > begin && i < text.size() && text[i] == ';';
}

// Length of a block marker at the start of `line` that needs escaping at
// position returned (index of the character to escape), or npos.
size_t line_marker(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  if (i >= line.size()) return std::string_view::npos;
  char c = line[i];
  if (c == '#' || c == '+' || c == '-' || c == '=' || c == '>') return i;
  if (c >= '0' && c <= '9') {
    size_t j = i;
    while (j < line.size() && j - i < 9 && line[j] >= '0' && line[j] <= '9') ++j;
    if (j < line.size() && (line[j] == '.' || line[j] == ')')) return j;
  }
  return std::string_view::npos;
}

size_t longest_run(std::string_view s, char c) {
  size_t best = 0, run = 0;
  for (char x : s) {
    run = x == c ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text, bool line_start) {
  size_t marker = line_start ? line_marker(text) : std::string_view::npos;
  out.reserve(out.size() + text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == marker || always_escaped(c) || (c == '&' && starts_entity(text, i)) ||
        (c == '#' && (i == 0 || is_space(text[i - 1]))))
      out += '\\';
    out += c;
  }
}

std::string code_span(std::string_view code) {
  std::string flat = one_line(code);
  if (flat.empty()) return {};
  std::string ticks(longest_run(flat, '`') + 1, '`');
  bool pad = flat.front() == '`' || flat.back() == '`';
  std::string out = ticks;
  if (pad) out += ' ';
  out += flat;
  if (pad) out += ' ';
  out += ticks;
  return out;
}

std::string code_fence(std::string_view code, std::string_view language) {
  std::string fence(std::max<size_t>(3, longest_run(code, '`') + 1), '`');
  std::string out = fence;
  // An info string may not hold a backtick, and only its first word counts.
  for (char c : language) {
    if (c == '`' || is_space(c)) break;
    out += c;
  }
  out += '\n';
  out += code;
  if (!code.empty() && code.back() != '\n') out += '\n';
  out += fence;
  out += '\n';
  return out;
}

std::string one_line(std::string_view markdown) {
  std::string out;
  out.reserve(markdown.size());
  bool space = false;
  for (char c : markdown) {
    if (is_space(c)) {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string PipeTable::render() const {
  if (rows.empty()) return {};
  size_t columns = 1;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  std::string out;
  auto write_row = [&](const std::vector<std::string>& row) {
    out += '|';
    for (size_t c = 0; c < columns; ++c) {
      out += ' ';
      if (c < row.size()) out += row[c];
      out += " |";
    }
    out += '\n';
  };
  write_row(rows[0]);
  out += '|';
  for (size_t c = 0; c < columns; ++c) {
    Align a = c < align.size() ? align[c] : Align::None;
    out += a == Align::Left || a == Align::Center ? " :" : " ";
    out += "---";
    out += a == Align::Right || a == Align::Center ? ": |" : " |";
  }
  out += '\n';
  for (size_t r = 1; r < rows.size(); ++r) write_row(rows[r]);
  return out;
}

}  // namespace quillnest::convert
