/*
 * Prints the reading page from its body tag to the end: header, contents list, article, footer,
 * script. The list and the article meet only through block ids, "b" plus the zero-based block
 * index, so an entry for block 4 links to #b4. Title and style name arrive escaped and go out as
 * they are, while entry text is plain and is escaped here.
 */
#include "vault/export/document_page.hpp"

#include <algorithm>

#include "vault/export/html_text.hpp"
#include "vault/export/page_assets.hpp"

namespace quillnest::vault {

namespace {

// The empty id needs its own test, because all_of is true for an empty range and would let "pv-"
// through with nothing after it.
bool is_style_id(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

void write_header(PageWriter& out, const DocumentPage& page) {
  out.put("<header class=\"doc-head\"><h1 class=\"doc-title\">");
  out.put(page.escaped_title);
  out.put("</h1>\n<div class=\"doc-meta\"><span class=\"doc-badge\">");
  out.put(page.escaped_style_name);
  out.put("</span><span>导出于 ");
  out.put(page.date);
  out.put("</span><span>· 约 ");
  out.put(page.words);
  out.put(" 字</span><span>· 由 QuillNest 导出</span></div>\n</header>\n");
}

void write_toc(PageWriter& out, const std::vector<TocEntry>& toc) {
  // With no entries the page has no links either, and the script stops at its first check.
  if (toc.empty()) return;
  out.put("<nav class=\"doc-toc\"><b>目录</b>");
  for (const TocEntry& entry : toc) {
    out.put(entry.level == 3 ? "<a class=\"toc-item toc-sub\" href=\"#b" : "<a class=\"toc-item\" href=\"#b");
    out.put(std::uint64_t{entry.block_index});
    out.put("\">");
    out.put(html_escape(entry.text));
    out.put("</a>");
  }
  out.put("</nav>\n");
}

void write_article(PageWriter& out, std::string_view css_class, const std::vector<ExportBlock>& blocks) {
  out.put("<article class=\"");
  out.put(css_class);
  out.put("\">\n");
  // Empty blocks get a wrapper too: skipping one breaks no numbering, but a link to it would have
  // no target.
  for (size_t i = 0; i < blocks.size(); ++i) {
    out.put("<div id=\"b");
    out.put(std::uint64_t{i});
    out.put("\" class=\"blk\">");
    out.put(blocks[i].html);
    out.put("</div>\n");
  }
  out.put("</article>\n");
}

}  // namespace

std::string article_class(std::string_view style_id) {
  if (!is_style_id(style_id)) return "measure";
  return "measure pv-" + std::string(style_id);
}

void write_document_body(PageWriter& out, const DocumentPage& page) {
  out.put("<body class=\"pv\">\n<div class=\"doc-shell\">\n");
  write_header(out, page);
  out.put("<div class=\"doc-layout\">\n");
  write_toc(out, page.toc);
  write_article(out, page.article_class, page.blocks);
  out.put("</div>\n<footer class=\"doc-foot\">由 QuillNest 导出 · 自包含 HTML · 沿用预览风格「");
  out.put(page.escaped_style_name);
  out.put("」</footer>\n</div>\n<script>");
  out.put(kDocumentScript);
  out.put("</script>\n</body>\n</html>\n");
}

}  // namespace quillnest::vault
