// The answer of doc_open.
#pragma once

#include <string>

#include "doc/final_html.hpp"
#include "documents/highlighting.hpp"
#include "documents/open_document.hpp"
#include "runtime/thread_pool.hpp"

namespace quillnest::documents {

struct OpenAnswer {
  std::string json;
  DeferredCode later;  // the code it sends plain, for highlight_later
};

// {path, text, blocks, cssDark, cssLight} with every listed block filled;
// blocks missing from the cache are made as highlight_listed_blocks says
// and cached, and the answer is written in block order, the same whatever
// the spread. Throws the framework's JSON error when the stored path is not
// valid Unicode.
OpenAnswer open_payload_json(OpenDocument& document, const md::BlockHtmlTransform& highlight,
                             const runtime::Spread& spread);

}  // namespace quillnest::documents
