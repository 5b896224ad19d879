// One edit batch applied to an open document.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "doc/edit.hpp"
#include "doc/final_html.hpp"
#include "documents/open_document.hpp"

namespace quillnest::documents {

struct EditOutcome {
  std::string event;   // the blocks-updated payload {path, full, from, to, blocks, shift, lineShift}
  std::string answer;  // {full, dirty}
};

// Applies `edits` all or nothing: the new blocks and their final HTML are
// built beside the current ones and swapped in only when complete, so a
// refused batch (DocError) or any other failure, out of memory included,
// leaves the document as it was. The event carries the stretch of the list
// of blocks past the front matter that the edit replaced, with HTML for the
// changed blocks only, and the shift of the blocks after it; `path` goes
// into it as given.
EditOutcome edit_open_document(OpenDocument& document, std::string_view path, std::span<const md::Edit> edits,
                               const md::BlockHtmlTransform& highlight);

}  // namespace quillnest::documents
