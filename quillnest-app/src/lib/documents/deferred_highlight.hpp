// The code an open answer sent plain, highlighted once the answer is out.
#pragma once

#include <memory>

#include "app.hpp"
#include "doc/final_html.hpp"
#include "documents/highlighting.hpp"
#include "documents/open_document.hpp"

namespace quillnest::documents {

// On the background pool, a stretch of the note at a time from the top down:
// highlights the blocks without holding the store, then, holding it, puts
// those the note still has into the cache and sends them in a
// blocks-updated event that replaces them in place (same ids, same places).
// Edits meanwhile are fine: a block they replaced is dropped, and each
// event is made from the list as it stands. Stops once the document is
// closed; either way it holds only a weak reference to the document, and
// gives the heap its copy of the code took back to the system as it ends.
void highlight_later(App& app, const std::shared_ptr<OpenDocument>& document, DeferredCode code,
                     md::BlockHtmlTransform highlight);

}  // namespace quillnest::documents
