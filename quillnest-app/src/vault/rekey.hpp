// Open documents follow their files: moving map entries of the open-document
// store to new keys. Every function here runs with the store's lock held.
#pragma once

#include <string>
#include <string_view>

#include "state/app_state.hpp"

namespace quillnest::vault {

// How a moved document learns its new path; the document store installs it
// once at start-up (OpenDocument is its own type).
using DocumentPathSetter = void (*)(OpenDocument& document, const std::string& path);
void set_document_path_setter(DocumentPathSetter setter);

// Moves the document under `old_path` (if any) to `new_path` and sets its
// path; an entry already under `new_path` is replaced.
void rekey_open_document(OpenDocuments& store, std::string_view old_path, const std::string& new_path);
// Moves every document whose key lies at or below `old_folder` to the same
// place below `new_folder`; entries already there are replaced.
void rekey_open_documents_under(OpenDocuments& store, std::string_view old_folder, std::string_view new_folder);

bool is_open(const OpenDocuments& store, std::string_view path);
bool has_open_under(const OpenDocuments& store, std::string_view folder);

}  // namespace quillnest::vault
