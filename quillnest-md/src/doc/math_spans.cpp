#include "doc/math_spans.hpp"

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <cmark-gfm/chunk.h>
#include <cmark-gfm/houdini.h>
#include <cmark-gfm/node.h>
#include <cmark-gfm/render.h>

#include <algorithm>
#include <string>

namespace quillnest::md {
namespace {

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

// Whether a line ends at `text[i]`: an LF, or a CR not followed by an LF.
bool ends_line(std::string_view text, std::size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'));
}

thread_local const FormulaSource* current_source = nullptr;

// What a container around the parsed block takes from the front of each of
// its lines: a quote marker, or a number of columns of indentation.
struct LinePrefix {
  bool quote;
  int columns;
};

std::vector<LinePrefix> prefixes_around(cmark_node* block) {
  std::vector<LinePrefix> prefixes;
  for (cmark_node* n = cmark_node_parent(block); n != nullptr; n = cmark_node_parent(n)) {
    switch (cmark_node_get_type(n)) {
      case CMARK_NODE_BLOCK_QUOTE:
        prefixes.push_back({true, 0});
        break;
      case CMARK_NODE_ITEM:
        prefixes.push_back({false, n->as.list.marker_offset + n->as.list.padding});
        break;
      case CMARK_NODE_FOOTNOTE_DEFINITION:
        prefixes.push_back({false, 4});
        break;
      default:
        break;
    }
  }
  std::reverse(prefixes.begin(), prefixes.end());
  return prefixes;
}

// Walks the front of a line by columns, as the block parser does: a tab
// reaches the next multiple of four and may be taken in part.
class LineFront {
 public:
  explicit LineFront(std::string_view line) : line_(line) {}

  // Columns of white space from here to the first other character.
  int indent() const {
    int col = col_ + tab_left_;
    for (std::size_t i = pos_ + (tab_left_ > 0 ? 1 : 0); i < line_.size() && is_space_or_tab(line_[i]); ++i)
      col += line_[i] == '\t' ? 4 - col % 4 : 1;
    return col - col_;
  }

  void take_columns(int n) {
    while (n > 0 && pos_ < line_.size()) {
      if (tab_left_ == 0 && line_[pos_] == '\t') tab_left_ = 4 - col_ % 4;
      if (tab_left_ > 0) {
        const int take = std::min(n, tab_left_);
        tab_left_ -= take;
        col_ += take;
        n -= take;
        if (tab_left_ == 0) ++pos_;
      } else {
        ++pos_;
        ++col_;
        --n;
      }
    }
  }

  // A quote marker: up to three columns of indentation, ">", and one column of
  // white space after it when there is any.
  bool take_quote_marker() {
    const int indent_columns = indent();
    if (indent_columns > 3) return false;
    LineFront marker = *this;
    marker.take_columns(indent_columns);
    if (marker.tab_left_ > 0 || marker.pos_ >= line_.size() || line_[marker.pos_] != '>') return false;
    ++marker.pos_;
    ++marker.col_;
    if (marker.pos_ < line_.size() && is_space_or_tab(line_[marker.pos_])) marker.take_columns(1);
    *this = marker;
    return true;
  }

  // The rest of the line; the part of a tab taken in part becomes spaces.
  std::string rest() const {
    std::string out(static_cast<std::size_t>(tab_left_), ' ');
    out.append(line_.substr(std::min(line_.size(), pos_ + (tab_left_ > 0 ? 1 : 0))));
    return out;
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
  int col_ = 0;
  int tab_left_ = 0;
};

// A continuation line of a formula as written in the source: the source line
// past its containers' prefixes. The parser's line stays when the source line
// does not hold it after white space (a lazy line takes all it has).
std::string line_as_written(std::string_view source, std::string_view parsed, const std::vector<LinePrefix>& prefixes) {
  LineFront front(source);
  for (const LinePrefix& p : prefixes) {
    if (p.quote ? !front.take_quote_marker() : front.indent() < p.columns) break;
    if (!p.quote) front.take_columns(p.columns);
  }
  const std::string rest = front.rest();
  const std::size_t indent = std::min(rest.find_first_not_of(" \t"), rest.size());
  const std::size_t parsed_indent = std::min(parsed.find_first_not_of(" \t"), parsed.size());
  const std::string_view body = parsed.substr(parsed_indent);
  if (std::string_view(rest).substr(indent).substr(0, body.size()) != body) return std::string(parsed);
  return rest.substr(0, indent) + std::string(body);
}

// A formula is an inline-HTML node of this extension: every container takes
// one (table cells take only a few kinds of node), the extension's renderer
// draws it instead of the omitted-HTML comment, text passes leave it alone,
// and an image description, rendered as plain text, shows its source.
cmark_node* match_formula(cmark_syntax_extension* extension, cmark_parser*, cmark_node* block, unsigned char c,
                          cmark_inline_parser* inline_parser) {
  if (c != '$') return nullptr;
  const cmark_chunk* chunk = cmark_inline_parser_get_chunk(inline_parser);
  const std::string_view text(reinterpret_cast<const char*>(chunk->data), static_cast<std::size_t>(chunk->len));
  const auto at = static_cast<std::size_t>(cmark_inline_parser_get_offset(inline_parser));
  const std::size_t end = formula_end(text, at);
  if (end == 0) return nullptr;
  cmark_node* node =
      cmark_node_new_with_mem_and_ext(CMARK_NODE_HTML_INLINE, cmark_get_default_mem_allocator(), extension);
  const std::string source =
      current_source != nullptr ? current_source->formula(text, at, end, block) : std::string(text.substr(at, end - at));
  cmark_node_set_literal(node, source.c_str());
  cmark_inline_parser_set_offset(inline_parser, static_cast<int>(end));
  return node;
}

void render_formula(cmark_syntax_extension*, cmark_html_renderer* renderer, cmark_node* node,
                    cmark_event_type event, int) {
  if (event != CMARK_EVENT_ENTER) return;
  const std::string_view source = cmark_node_get_literal(node);
  static const std::string open = "<span class=\"" + std::string(kMathClass) + "\">";
  cmark_strbuf_puts(renderer->html, open.c_str());
  houdini_escape_html0(renderer->html, reinterpret_cast<const uint8_t*>(source.data()),
                       static_cast<bufsize_t>(source.size()), 0);
  cmark_strbuf_puts(renderer->html, "</span>");
}

cmark_syntax_extension* make_math_extension() {
  cmark_syntax_extension* ext = cmark_syntax_extension_new("math");
  cmark_syntax_extension_set_match_inline_func(ext, match_formula);
  cmark_syntax_extension_set_special_inline_chars(
      ext, cmark_llist_append(cmark_get_default_mem_allocator(), nullptr, reinterpret_cast<void*>('$')));
  cmark_syntax_extension_set_html_render_func(ext, render_formula);
  return ext;
}

}  // namespace

std::size_t formula_end(std::string_view text, std::size_t at) {
  if (at + 1 < text.size() && text[at + 1] == '$') {
    const std::size_t close = text.find("$$", at + 3);
    return close == std::string_view::npos ? 0 : close + 2;
  }
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (is_line_end(text[i])) return 0;
    if (text[i] == '$') return i + 1;
  }
  return 0;
}

FormulaSource::FormulaSource(std::string_view text) : text_(text), outer_(current_source) { current_source = this; }

FormulaSource::~FormulaSource() { current_source = outer_; }

std::string FormulaSource::formula(std::string_view block_text, std::size_t at, std::size_t end,
                                   cmark_node* block) const {
  const std::string_view parsed = block_text.substr(at, end - at);
  const int block_line = cmark_node_get_start_line(block);
  if (block_line < 1 || parsed.find_first_of("\r\n") == std::string_view::npos) return std::string(parsed);
  // The block's lines are counted once, however many formulas it holds.
  if (counted_.block != block || counted_.to > at) counted_ = {block, 0, 0};
  for (; counted_.to < at; ++counted_.to) counted_.lines += ends_line(block_text, counted_.to);
  const std::vector<LinePrefix> prefixes = prefixes_around(block);
  std::string out;
  std::size_t from = 0;
  for (int line = block_line + counted_.lines;; ++line) {
    const std::size_t piece_end = std::min(parsed.find_first_of("\r\n", from), parsed.size());
    const std::string_view piece = parsed.substr(from, piece_end - from);
    const std::optional<std::string_view> written = from == 0 ? std::nullopt : this->line(line);
    out += written ? line_as_written(*written, piece, prefixes) : std::string(piece);
    if (piece_end == parsed.size()) return out;
    from = piece_end + 1 + (ends_line(parsed, piece_end) ? 0 : 1);
    out.append(parsed.substr(piece_end, from - piece_end));
  }
}

// Lines end as the parser ends them: at LF, CR LF or a lone CR.
std::optional<std::string_view> FormulaSource::line(int number) const {
  const auto line_end = [this](std::size_t from) { return std::min(text_.find_first_of("\r\n", from), text_.size()); };
  while (static_cast<int>(starts_.size()) < number) {
    const std::size_t end = line_end(starts_.back());
    if (end == text_.size()) return std::nullopt;
    starts_.push_back(end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1));
  }
  const std::size_t start = starts_[static_cast<std::size_t>(number) - 1];
  return text_.substr(start, line_end(start) - start);
}

cmark_syntax_extension* math_extension() {
  static cmark_syntax_extension* const extension = make_math_extension();
  return extension;
}

}  // namespace quillnest::md
