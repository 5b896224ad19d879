#include "doc/cmark_document.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "doc/math_spans.hpp"

namespace quillnest::md {
namespace {

// The extension registry is process-wide and not safe to fill concurrently.
void ensure_extensions_registered() {
  static std::once_flag once;
  std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

int cmark_flags(const MarkdownOptions& o) {
  int flags = CMARK_OPT_DEFAULT;
  if (o.footnotes) flags |= CMARK_OPT_FOOTNOTES;
  if (o.hard_breaks) flags |= CMARK_OPT_HARDBREAKS;
  if (o.raw_html) flags |= CMARK_OPT_UNSAFE;
  return flags;
}

std::vector<cmark_syntax_extension*> extensions(const MarkdownOptions& o) {
  const std::pair<bool, const char*> wanted[] = {
      {o.tables, "table"},         {o.strikethrough, "strikethrough"}, {o.autolinks, "autolink"},
      {o.task_lists, "tasklist"},  {o.tag_filter, "tagfilter"},
  };
  std::vector<cmark_syntax_extension*> found;
  for (const auto& [on, name] : wanted) {
    if (!on) continue;
    cmark_syntax_extension* ext = cmark_find_syntax_extension(name);
    if (ext == nullptr) throw std::logic_error(std::string("cmark-gfm extension missing: ") + name);
    found.push_back(ext);
  }
  if (o.math) found.push_back(math_extension());
  return found;
}

}  // namespace

CmarkDocument::CmarkDocument(std::string_view text, const MarkdownOptions& options)
    : flags_(cmark_flags(options)) {
  ensure_extensions_registered();
  const std::vector<cmark_syntax_extension*> exts = extensions(options);
  parser_ = cmark_parser_new(flags_);
  for (cmark_syntax_extension* ext : exts) cmark_parser_attach_syntax_extension(parser_, ext);
  const FormulaSource formulas(text);
  cmark_parser_feed(parser_, text.data(), text.size());
  root_ = cmark_parser_finish(parser_);
}

CmarkDocument::~CmarkDocument() {
  cmark_node_free(root_);
  cmark_parser_free(parser_);
}

std::string CmarkDocument::render(cmark_node* node) const {
  char* html = cmark_render_html(node, flags_, cmark_parser_get_syntax_extensions(parser_));
  if (html == nullptr) throw std::logic_error("format_html 写入 String 不应失败");
  std::string out(html);
  cmark_get_default_mem_allocator()->free(html);
  return out;
}

}  // namespace quillnest::md
