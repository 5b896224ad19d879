// Open documents following their files when the vault renames or moves
// them: the vault renames on disk, then moves the entries here. The caller
// holds `store.lock` across both, so no command sees the file moved and the
// document not.
#pragma once

#include <string>
#include <string_view>

#include "state/app_state.hpp"

namespace quillnest::documents {

// Moves the document open under `old_path` (if any) to `new_path`, which
// becomes the file it saves to; a document open under `new_path` is dropped.
void rekey_open_document(OpenDocuments& store, std::string_view old_path, const std::string& new_path);

// Moves every document open at or below the folder `old_folder` to the same
// place below `new_folder`, replacing entries already there.
void rekey_open_documents_under(OpenDocuments& store, std::string_view old_folder, std::string_view new_folder);

}  // namespace quillnest::documents
