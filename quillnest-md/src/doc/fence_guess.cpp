#include "doc/fence_guess.hpp"

#include <cstddef>
#include <optional>

#include "text/html_escape.hpp"

namespace quillnest::md {
namespace {

struct Fence {
  char mark;
  std::size_t length;
  bool at_margin;  // not indented, so its lines are the code as they stand
  std::optional<std::string_view> info;  // none: one this does not follow (escapes, entities)
};

std::size_t indent_of(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

std::size_t run_of(std::string_view line, std::size_t at, char mark) {
  std::size_t end = at;
  while (end < line.size() && line[end] == mark) ++end;
  return end - at;
}

std::string_view trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The fence a line opens, if it opens one.
std::optional<Fence> opening(std::string_view line) {
  const std::size_t indent = indent_of(line);
  if (indent > 3 || indent >= line.size() || (line[indent] != '`' && line[indent] != '~')) return std::nullopt;
  const char mark = line[indent];
  const std::size_t length = run_of(line, indent, mark);
  if (length < 3) return std::nullopt;
  const std::string_view rest = line.substr(indent + length);
  if (mark == '`' && rest.find('`') != std::string_view::npos) return std::nullopt;
  const std::string_view info = trimmed(rest);
  const bool plain = info.find_first_of("\\&\r") == std::string_view::npos;
  return Fence{mark, length, indent == 0, plain ? std::optional(info) : std::nullopt};
}

bool closes(std::string_view line, const Fence& fence) {
  const std::size_t indent = indent_of(line);
  if (indent > 3) return false;
  const std::size_t length = run_of(line, indent, fence.mark);
  return length >= fence.length && trimmed(line.substr(indent + length)).empty();
}

// As the renderer writes a code block: its language is the info string's first word.
std::string code_block_html(std::string_view info, std::string_view code) {
  std::string html = "<pre><code";
  if (!info.empty()) {
    html += " class=\"language-";
    text::append_html_escaped(html, info.substr(0, info.find_first_of(" \t\v\f")));
    html += '"';
  }
  html += '>';
  text::append_html_escaped(html, code);
  html += "</code></pre>\n";
  return html;
}

}  // namespace

std::vector<std::string> guess_fenced_code_html(std::string_view text) {
  std::vector<std::string> guesses;
  std::optional<Fence> open;
  std::size_t code_start = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
    if (!open) {
      open = opening(line);
      code_start = next;
    } else if (closes(line, *open)) {
      const std::string_view code = text.substr(code_start, at - code_start);
      // The parser reads a NUL as U+FFFD.
      if (open->at_margin && open->info && code.find('\0') == std::string_view::npos)
        guesses.push_back(code_block_html(*open->info, code));
      open.reset();
    }
    at = next;
  }
  return guesses;
}

}  // namespace quillnest::md
