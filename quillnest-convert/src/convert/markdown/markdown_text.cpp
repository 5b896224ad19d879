#include "convert/markdown/markdown_text.hpp"

#include <algorithm>
#include <array>

#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Characters that may open or close inline syntax anywhere in a line. "$"
// opens math in the preview; "<" raw HTML or an autolink.
constexpr bool always_escaped(char c) {
  switch (c) {
    case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '>':
    case '|': case '~': case '$':
      return true;
    default:
      return false;
  }
}

// The characters an escape may go before, anywhere but at a line marker:
// those above, and the ones that open a reference or a heading.
constexpr std::array<bool, 256> kMayEscape = [] {
  std::array<bool, 256> may{};
  for (int c = 0; c < 256; ++c) may[c] = always_escaped(static_cast<char>(c)) || c == '&' || c == '#';
  return may;
}();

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

bool is_safe_target(std::string_view target, bool image) {
  std::string scheme;
  size_t i = 0;
  while (i < target.size() && static_cast<unsigned char>(target[i]) <= ' ') ++i;
  for (; i < target.size() && scheme.size() < 16; ++i) {
    char c = target[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;  // ignored inside a URL by browsers
    if (c == ':' || c == '/' || c == '?' || c == '#') break;
    scheme += c;
  }
  if (i >= target.size() || target[i] != ':') return true;  // relative
  scheme = text::lower_ascii(scheme);
  if (scheme == "javascript" || scheme == "vbscript" || scheme == "livescript") return false;
  if (scheme != "data") return true;
  if (!image) return false;
  std::string rest = text::lower_ascii(target.substr(i + 1, 16));
  for (const char* kind : {"image/png", "image/gif", "image/jpeg", "image/webp"})
    if (rest.starts_with(kind)) return true;
  return false;
}

std::string link_destination(std::string_view target) {
  std::string url;
  bool pointy = false;
  for (char c : target) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) continue;
    if (c == ' ') {
      url += "%20";
      continue;
    }
    if (c == '(' || c == ')' || c == '<' || c == '>') pointy = true;
    if (c == '\\' || c == '<' || c == '>') url += '\\';
    url += c;
  }
  return pointy ? "<" + url + ">" : url;
}

void append_escaped(std::string& out, std::string_view text, bool line_start) {
  size_t marker = line_start ? line_marker(text) : std::string_view::npos;
  out.reserve(out.size() + text.size());
  // Copied a run at a time: most text needs no escape at all, and most
  // characters are none of the few that may need one.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!kMayEscape[static_cast<unsigned char>(c)] && i != marker) continue;
    if (i == marker || always_escaped(c) || (c == '&' && starts_entity(text, i)) ||
        (c == '#' && (i == 0 || is_space(text[i - 1])))) {
      out.append(text, run, i - run);
      out += '\\';
      run = i;
    }
  }
  out.append(text, run);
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

std::string inline_list_marker(bool ordered, std::uint64_t number) {
  return ordered ? std::to_string(number) + "." : "\u2022";
}

std::string inline_list_item(bool ordered, std::uint64_t number, std::string_view text) {
  if (text.empty()) return {};
  std::string out = inline_list_marker(ordered, number);
  out += ' ';
  out += text;
  return out;
}

std::string one_line(std::string_view markdown) {
  // Most text is one line with single spaces already.
  bool flat = markdown.empty() || (markdown.front() != ' ' && markdown.back() != ' ');
  for (size_t i = 0; flat && i < markdown.size(); ++i)
    flat = markdown[i] == ' ' ? markdown[i + 1] != ' ' : !is_space(markdown[i]);
  if (flat) return std::string(markdown);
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

std::string prefix_lines(std::string_view text, std::string_view first, std::string_view rest,
                         std::string_view empty_line) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + first.size());
  bool at_first = true;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = std::min(text.find('\n', i), text.size());
    std::string_view line = text.substr(i, end - i);
    if (at_first) out += first;
    else if (line.empty()) out += empty_line;
    else out += rest;
    out += line;
    at_first = false;
    if (end == text.size()) break;
    out += '\n';
    i = end + 1;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string note_definition(int label, std::string_view markdown) {
  while (!markdown.empty() && markdown.back() == '\n') markdown.remove_suffix(1);
  if (markdown.empty()) return {};
  return prefix_lines(markdown, "[^" + std::to_string(label) + "]: ", "    ", "");
}

std::string escape_cell_pipes(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '\\' && i + 1 < cell.size()) {
      out += cell[i];
      out += cell[++i];
      continue;
    }
    if (cell[i] == '|') out += '\\';
    out += cell[i];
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

std::string heading_anchor(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  std::string out;
  bool in_space = false;
  for (char c : text) {
    if (is_space(c)) {
      if (!in_space) out += '-';
      in_space = true;
      continue;
    }
    in_space = false;
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-') out += c;
    else if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace quillnest::convert
