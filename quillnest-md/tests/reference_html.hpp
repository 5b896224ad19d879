// cmark-gfm's HTML of a whole document, and the same HTML put together from
// a block list, for tests that hold the block list against the parser's own
// rendering of the whole text.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/cmark_document.hpp"
#include "doc/document.hpp"

namespace quillnest::md::test {

inline std::string whole_document_html(std::string_view text, const MarkdownOptions& options = {}) {
  const CmarkDocument doc(text, options);
  return doc.render(doc.root());
}

// The blocks' HTML in order, as the whole document renders it: each footnote
// definition is a section of its own (numbered by its list's start), stays
// where it is written and may follow its container's HTML; the whole render
// lists them all in one section at the end, in number order.
inline std::string html_of_blocks(const Document& doc) {
  constexpr std::string_view kOpen = "<section class=\"footnotes\" data-footnotes>\n<ol";
  constexpr std::string_view kClose = "</ol>\n</section>\n";
  std::string body;
  std::vector<std::pair<int, std::string>> notes;  // number, items
  for (const Block& b : doc.blocks) {
    std::string_view html = b.html;
    for (std::size_t at; (at = html.find(kOpen)) != std::string_view::npos;) {
      body += html.substr(0, at);
      const std::size_t list_end = html.find(">\n", at + kOpen.size());
      const std::size_t close = html.find(kClose, list_end);
      if (list_end == std::string_view::npos || close == std::string_view::npos) break;
      const std::string_view attributes = html.substr(at + kOpen.size(), list_end - at - kOpen.size());
      int number = 1;
      if (const std::size_t s = attributes.find("start=\""); s != std::string_view::npos) {
        number = std::stoi(std::string(attributes.substr(s + 7)));
      }
      notes.emplace_back(number, std::string(html.substr(list_end + 2, close - list_end - 2)));
      html.remove_prefix(close + kClose.size());
    }
    body += html;
  }
  if (notes.empty()) return body;
  std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  body += std::string(kOpen) + ">\n";
  for (const auto& [number, items] : notes) body += items;
  body += kClose;
  return body;
}

}  // namespace quillnest::md::test
