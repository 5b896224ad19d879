// What the page typed but had not saved yet, written when the window goes
// without the page's own last save (a page that stopped answering or whose
// web process died).
#pragma once

#include <string>
#include <vector>

#include "state/app_state.hpp"

namespace quillnest::documents {

// Writes every open document holding edits made since its last save, the
// store locked throughout; answers the paths written. A failed write is
// logged and the others still go. Documents without edits are left alone,
// and a file changed by another program since is never replaced: the text
// goes to a file of its own beside it.
std::vector<std::string> save_unsaved_documents(OpenDocuments& store);

}  // namespace quillnest::documents
