// The code highlighter as the open documents use it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "doc/final_html.hpp"
#include "documents/open_document.hpp"
#include "runtime/thread_pool.hpp"

namespace quillnest::documents {

// A block's final HTML with a syntax set (a document's): code highlighted,
// every other block unchanged.
md::BlockHtmlTransform code_highlighter(std::shared_ptr<const render::SyntaxSet> syntaxes);

// Final HTML made before the render, by the HTML it was made of.
using HighlightedAhead = std::unordered_map<std::string, std::string>;

// The final HTML of the code blocks that `text` most likely holds
// (md::guess_fenced_code_html), highlighted side by side as `spread`
// allows, so that a note's code is highlighted while it is rendered.
HighlightedAhead highlight_ahead(std::string_view text, const md::BlockHtmlTransform& highlight,
                                 const runtime::Spread& spread);

// Puts the final HTML of every listed block that `cache` lacks into it: from
// `ahead` when it was made there of the block's HTML, else highlighted, the
// blocks side by side as `spread` allows. What the cache ends up holding does
// not depend on how many threads did the work.
void highlight_listed_blocks(const md::Document& doc, HtmlCache& cache, const md::BlockHtmlTransform& highlight,
                             const runtime::Spread& spread, const HighlightedAhead& ahead = {});

// The style sheets of the dark and the light theme, made once per run.
const std::string& dark_highlight_css(const render::ThemeSet& themes);
const std::string& light_highlight_css(const render::ThemeSet& themes);

}  // namespace quillnest::documents
