// The code highlighter as the open documents use it.
#pragma once

#include <string>

#include "doc/final_html.hpp"
#include "documents/open_document.hpp"
#include "runtime/thread_pool.hpp"

namespace quillnest::documents {

// A block's final HTML with the document's syntax set: code highlighted,
// every other block unchanged.
md::BlockHtmlTransform code_highlighter(const OpenDocument& document);

// Puts the final HTML of every listed block that `cache` lacks into it, the
// blocks highlighted side by side as `spread` allows. What the cache ends up
// holding does not depend on how many threads did the work.
void highlight_listed_blocks(const md::Document& doc, HtmlCache& cache, const md::BlockHtmlTransform& highlight,
                             const runtime::Spread& spread);

// The style sheets of the dark and the light theme, made once per run.
const std::string& dark_highlight_css(const render::ThemeSet& themes);
const std::string& light_highlight_css(const render::ThemeSet& themes);

}  // namespace quillnest::documents
