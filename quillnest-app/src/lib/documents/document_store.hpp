// Look-up, insertion and removal of open documents by path. Two spellings
// of one path (repeated "/", "." names) find the same document. The caller
// holds `store.lock`.
#pragma once

#include <memory>
#include <string_view>

#include "documents/open_document.hpp"
#include "state/app_state.hpp"

namespace quillnest::documents {

std::shared_ptr<OpenDocument> find_open_document(const OpenDocuments& store, std::string_view path);
// Replaces (and drops) a document already open under the same key.
void insert_open_document(OpenDocuments& store, std::string_view path, std::shared_ptr<OpenDocument> document);
// Removes the entry and gives it, or null when none was open.
std::shared_ptr<OpenDocument> take_open_document(OpenDocuments& store, std::string_view path);

}  // namespace quillnest::documents
