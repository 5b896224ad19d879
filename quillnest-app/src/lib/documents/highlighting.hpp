// The code highlighter as the open documents use it.
#pragma once

#include <string>

#include "doc/final_html.hpp"
#include "documents/open_document.hpp"

namespace quillnest::documents {

// A block's final HTML with the document's syntax set: code highlighted,
// every other block unchanged.
md::BlockHtmlTransform code_highlighter(const OpenDocument& document);

// The style sheets of the dark and the light theme, made once per run.
const std::string& dark_highlight_css(const render::ThemeSet& themes);
const std::string& light_highlight_css(const render::ThemeSet& themes);

}  // namespace quillnest::documents
