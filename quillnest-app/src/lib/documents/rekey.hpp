// Open documents following their files when the vault renames or moves
// them. Each operation takes the store's lock itself and holds it
// throughout; call it without holding that lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "documents/doc_error.hpp"
#include "state/app_state.hpp"

namespace quillnest::documents {

// Renames the file `from` to `to` (replacing a file there; no copy between
// file systems) and moves the document open under `from`, if any, to `to`,
// dropping a document open under `to`. On a failed rename (DocError io)
// the file and the store are as they were.
[[nodiscard]] std::optional<DocError> rekey_open_document(OpenDocuments& store, const std::string& from,
                                                          const std::string& to);

// Moves every document open at or below the folder `from` below `to`, for a
// folder the caller has already renamed. Touches no file.
void rekey_open_documents_under(OpenDocuments& store, std::string_view from, std::string_view to);

}  // namespace quillnest::documents
