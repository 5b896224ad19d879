#include "doc/math_spans.hpp"

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <cmark-gfm/chunk.h>
#include <cmark-gfm/houdini.h>
#include <cmark-gfm/render.h>

#include <string>

namespace quillnest::md {
namespace {

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// A formula is an inline-HTML node of this extension: every container takes
// one (table cells take only a few kinds of node), the extension's renderer
// draws it instead of the omitted-HTML comment, text passes leave it alone,
// and an image description, rendered as plain text, shows its source.
cmark_node* match_formula(cmark_syntax_extension* extension, cmark_parser*, cmark_node*, unsigned char c,
                          cmark_inline_parser* inline_parser) {
  if (c != '$') return nullptr;
  const cmark_chunk* chunk = cmark_inline_parser_get_chunk(inline_parser);
  const std::string_view text(reinterpret_cast<const char*>(chunk->data), static_cast<std::size_t>(chunk->len));
  const auto at = static_cast<std::size_t>(cmark_inline_parser_get_offset(inline_parser));
  const std::size_t end = formula_end(text, at);
  if (end == 0) return nullptr;
  cmark_node* node =
      cmark_node_new_with_mem_and_ext(CMARK_NODE_HTML_INLINE, cmark_get_default_mem_allocator(), extension);
  cmark_node_set_literal(node, std::string(text.substr(at, end - at)).c_str());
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

cmark_syntax_extension* math_extension() {
  static cmark_syntax_extension* const extension = make_math_extension();
  return extension;
}

}  // namespace quillnest::md
