#include "doc/block_html.hpp"

#include <cmark-gfm.h>

#include <algorithm>
#include <utility>

#include "doc/block_kind.hpp"
#include "doc/cmark_document.hpp"
#include "doc/footnote_number.hpp"
#include "doc/source_lines.hpp"
#include "doc/unicode.hpp"

namespace quillnest::md {
namespace {

struct TopNode {
  cmark_node* node;
  int line;       // reported first line
  int last_line;  // reported last line (an end column of 0 means the line before)
  std::uint64_t start;
  std::size_t footnote_number;  // 0 for anything but a footnote definition
  bool above_table = false;      // the paragraph left over above a table's header row
};

bool holds_nested_definitions(const TopNode& n) {
  const cmark_node_type type = cmark_node_get_type(n.node);
  return type == CMARK_NODE_LIST || type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_FOOTNOTE_DEFINITION;
}

bool is_indented_code(cmark_node* node) {
  int length = 0;
  int offset = 0;
  char fence_char = 0;
  return cmark_node_get_fenced(node, &length, &offset, &fence_char) == 0;
}

// The parser's start is right for most nodes; an indented code block starts
// at its line (the indentation belongs to it) and a footnote definition,
// reported at its text, at its label.
std::uint64_t node_start(cmark_node* node, const SourceLines& lines, std::string_view text) {
  const int line = cmark_node_get_start_line(node);
  const std::uint64_t reported = lines.offset(line, cmark_node_get_start_column(node));
  switch (cmark_node_get_type(node)) {
    case CMARK_NODE_CODE_BLOCK:
      return is_indented_code(node) ? lines.line_start(line) : reported;
    case CMARK_NODE_FOOTNOTE_DEFINITION: {
      const std::uint64_t label = text.find('[', lines.line_start(line));
      return label < reported ? label : reported;
    }
    default:
      return reported;
  }
}

// The parser's end positions are unreliable (setext headings reach into the
// next block, code and lists take trailing blank lines, HTML blocks end early
// or at 0:0), so a block ends after its last byte that is not a space, tab
// or line end before the next block begins.
std::uint64_t block_end(std::string_view text, std::uint64_t start, std::uint64_t limit) {
  std::uint64_t end = limit;
  while (end > start) {
    const char c = text[end - 1];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    --end;
  }
  return end;
}

bool has_position(cmark_node* node) {
  return cmark_node_get_start_line(node) != 0 || cmark_node_get_start_column(node) != 0;
}

int last_line_of(cmark_node* node) {
  const int end_line = cmark_node_get_end_line(node);
  return cmark_node_get_end_column(node) == 0 ? end_line - 1 : end_line;
}

bool is_table(cmark_node* node) { return node != nullptr && std::string_view(cmark_node_get_type_string(node)) == "table"; }

// When the table extension takes a paragraph's last line as its header row,
// the table keeps the paragraph's start and the lines before the header come
// back as a paragraph without a position. That paragraph begins where the
// table reports its start; the table begins on its header line, the line
// before its delimiter row (the line before its first body row, or its last
// line when it has none). Gives the two starts, or nothing when the lines do
// not add up.
std::optional<std::pair<std::uint64_t, std::uint64_t>> split_table_remnant(cmark_node* table, const SourceLines& lines,
                                                                           std::string_view text) {
  cmark_node* header = cmark_node_first_child(table);
  if (header == nullptr) return std::nullopt;
  cmark_node* first_body_row = cmark_node_next(header);
  const int delimiter_line =
      first_body_row != nullptr ? cmark_node_get_start_line(first_body_row) - 1 : last_line_of(table);
  const int header_line = delimiter_line - 1;
  const int remnant_line = cmark_node_get_start_line(table);
  if (remnant_line < 1 || header_line <= remnant_line) return std::nullopt;
  std::uint64_t table_start = lines.line_start(header_line);
  while (table_start < text.size() && (text[table_start] == ' ' || text[table_start] == '\t')) ++table_start;
  return std::pair(lines.offset(remnant_line, cmark_node_get_start_column(table)), table_start);
}

// Gives nothing when a node has no source position.
std::optional<std::vector<TopNode>> top_nodes(cmark_node* root, const SourceLines& lines, std::string_view text) {
  std::vector<TopNode> nodes;
  std::size_t footnotes = 0;
  for (cmark_node* n = cmark_node_first_child(root); n != nullptr; n = cmark_node_next(n)) {
    cmark_node* next = cmark_node_next(n);
    if (!has_position(n)) {
      if (cmark_node_get_type(n) != CMARK_NODE_PARAGRAPH || !is_table(next)) return std::nullopt;
      const auto starts = split_table_remnant(next, lines, text);
      if (!starts) return std::nullopt;
      const int line = cmark_node_get_start_line(next);
      nodes.push_back(TopNode{n, line, line, starts->first, 0, true});
      nodes.push_back(TopNode{next, line, last_line_of(next), starts->second, 0});
      n = next;
      continue;
    }
    const bool footnote = cmark_node_get_type(n) == CMARK_NODE_FOOTNOTE_DEFINITION;
    nodes.push_back(TopNode{n, cmark_node_get_start_line(n), last_line_of(n), node_start(n, lines, text),
                            footnote ? ++footnotes : 0});
  }
  // Footnote definitions come last, in the order of their first reference.
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const TopNode& a, const TopNode& b) { return a.start < b.start; });
  return nodes;
}

struct TopBlock {
  TopNode top;
  std::vector<TopNode> nested;  // definitions written inside `top`
};

// The parser lifts footnote definitions out of lists, quotes and other
// definitions to the top level; they stay with the block they are written in.
std::vector<TopBlock> group_nested_definitions(const std::vector<TopNode>& nodes) {
  std::vector<TopBlock> top_blocks;
  int container_last_line = 0;
  for (const TopNode& n : nodes) {
    if (n.footnote_number != 0 && !top_blocks.empty() && n.line <= container_last_line) {
      top_blocks.back().nested.push_back(n);
      continue;
    }
    top_blocks.push_back(TopBlock{n, {}});
    container_last_line = holds_nested_definitions(n) ? n.last_line : 0;
  }
  return top_blocks;
}

std::string node_html(const CmarkDocument& doc, const TopNode& n) {
  return number_footnote(doc.render(n.node), n.footnote_number);
}

// Nodes rendered by one call of the work given to SideBySide: enough that
// handing out the calls costs little beside them.
constexpr std::size_t kNodesPerCall = 32;

}  // namespace

std::optional<std::vector<RenderedBlock>> render_blocks_html(std::string_view text, const MarkdownOptions& options,
                                                             std::uint64_t from, std::uint64_t to,
                                                             const SideBySide& side_by_side) {
  to = std::min<std::uint64_t>(to, text.size());
  if (from >= to || is_blank(text.substr(from, to - from))) return std::vector<RenderedBlock>{};
  const CmarkDocument doc(text, options);
  const SourceLines lines(text);
  const std::optional<std::vector<TopNode>> nodes = top_nodes(doc.root(), lines, text);
  if (!nodes) return std::nullopt;

  const std::vector<TopBlock> top_blocks = group_nested_definitions(*nodes);
  const auto starts_before = [](std::uint64_t at) { return [at](const TopBlock& b) { return b.top.start < at; }; };
  const auto begin = top_blocks.begin();
  const auto first_at = std::partition_point(begin, top_blocks.end(), starts_before(from));
  const auto first = static_cast<std::size_t>(first_at - begin);
  const auto last = static_cast<std::size_t>(std::partition_point(first_at, top_blocks.end(), starts_before(to)) - begin);
  // Each node is rendered from the tree alone, which nothing changes any more.
  std::vector<RenderedBlock> blocks(last - first);
  const auto render = [&](std::size_t i) {
    const TopBlock& p = top_blocks[i];
    const std::uint64_t next = i + 1 < top_blocks.size() ? top_blocks[i + 1].top.start : text.size();
    const std::uint64_t end = block_end(text, p.top.start, std::min(next, to));
    RenderedBlock& b = blocks[i - first];
    b.start = p.top.start - from;
    b.end = end - from;
    b.html = node_html(doc, p.top);
    for (const TopNode& n : p.nested) b.html += node_html(doc, n);
    // Definitions after a closed fence are in the block's range but not in
    // the node: the fence's closing line is the node's last line.
    const std::uint64_t node_end =
        cmark_node_get_type(p.top.node) == CMARK_NODE_CODE_BLOCK
            ? block_end(text, p.top.start, std::min(end, lines.line_start(p.top.last_line + 1)))
            : end;
    b.kind = classify_block(p.top.node, text.substr(p.top.start, node_end - p.top.start));
    b.above_table = p.top.above_table;
  };
  const std::size_t calls = (blocks.size() + kNodesPerCall - 1) / kNodesPerCall;
  side_by_side(calls, [&](std::size_t call) {
    const std::size_t stop = std::min(last, first + (call + 1) * kNodesPerCall);
    for (std::size_t i = first + call * kNodesPerCall; i < stop; ++i) render(i);
  });
  return blocks;
}

}  // namespace quillnest::md
