// The answer of doc_open.
#pragma once

#include <string>

#include "doc/final_html.hpp"
#include "documents/highlighting.hpp"
#include "documents/open_document.hpp"
#include "runtime/thread_pool.hpp"

namespace quillnest::documents {

// {path, text, blocks, cssDark, cssLight} with every listed block filled;
// blocks missing from the cache are taken from `ahead` or highlighted side
// by side as `spread` allows, and cached, and the answer is written in block
// order, the same whatever the spread. Throws the framework's JSON error when
// the stored path is not valid Unicode.
std::string open_payload_json(OpenDocument& document, const md::BlockHtmlTransform& highlight,
                              const runtime::Spread& spread, const HighlightedAhead& ahead = {});

}  // namespace quillnest::documents
