#include "doc/block_kind.hpp"

#include <cmark-gfm.h>

#include <array>

namespace quillnest::md {
namespace {

std::string_view first_line(std::string_view block) {
  return block.substr(0, block.find_first_of("\r\n"));
}

std::string_view last_line(std::string_view block) {
  const std::size_t brk = block.find_last_of("\r\n");
  return brk == std::string_view::npos ? std::string_view{} : block.substr(brk + 1);
}

std::string_view skip_indent(std::string_view line, std::size_t max_spaces) {
  std::size_t i = 0;
  while (i < max_spaces && i < line.size() && line[i] == ' ') ++i;
  return line.substr(i);
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(s[i]) != prefix[i]) return false;
  }
  return true;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

int html_start_condition(std::string_view block) {
  const std::string_view line = skip_indent(first_line(block), 3);
  if (line.empty() || line[0] != '<') return 0;
  const std::string_view rest = line.substr(1);
  constexpr std::array<std::string_view, 4> kRawTags = {"script", "pre", "style", "textarea"};
  for (std::string_view tag : kRawTags) {
    if (!starts_with_ignoring_case(rest, tag)) continue;
    if (rest.size() == tag.size()) return 1;
    const char after = rest[tag.size()];
    if (after == ' ' || after == '\t' || after == '>') return 1;
  }
  if (rest.starts_with("!--")) return 2;
  if (rest.starts_with("?")) return 3;
  if (rest.starts_with("![CDATA[")) return 5;
  if (rest.size() >= 2 && rest[0] == '!' && is_ascii_letter(rest[1])) return 4;
  return 0;
}

bool fence_is_closed(std::string_view block, char fence_char, int fence_length) {
  std::string_view line = skip_indent(last_line(block), 3);
  std::size_t run = 0;
  while (run < line.size() && line[run] == fence_char) ++run;
  if (run == 0 || run < static_cast<std::size_t>(fence_length)) return false;
  for (char c : line.substr(run)) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

BlockKind classify_block(cmark_node* node, std::string_view block) {
  switch (cmark_node_get_type(node)) {
    case CMARK_NODE_BLOCK_QUOTE:
      return BlockKind::Quote;
    case CMARK_NODE_LIST:
      return BlockKind::List;
    case CMARK_NODE_CODE_BLOCK: {
      int length = 0;
      int offset = 0;
      char fence_char = 0;
      if (!cmark_node_get_fenced(node, &length, &offset, &fence_char)) return BlockKind::IndentedCode;
      return fence_is_closed(block, fence_char, length) ? BlockKind::Plain : BlockKind::OpenFence;
    }
    case CMARK_NODE_HTML_BLOCK:
      return html_start_condition(block) != 0 ? BlockKind::HtmlBlock : BlockKind::Plain;
    default:
      return BlockKind::Plain;
  }
}

}  // namespace quillnest::md
