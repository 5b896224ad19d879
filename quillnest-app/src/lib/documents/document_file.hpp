// Reading a note into a new open document, and writing one back.
#pragma once

#include <memory>
#include <string>

#include "documents/open_document.hpp"

namespace quillnest::documents {

// The file at `path` read whole, checked to be UTF-8, turned into LF text
// and rendered; `path` becomes the document's path. Throws DocError.
std::shared_ptr<OpenDocument> read_open_document(const std::string& path);

// Writes the document's text with the file's own line ends to its path
// through the atomic write; a document without a path is not written.
// Throws DocError.
void save_open_document(const OpenDocument& document);

}  // namespace quillnest::documents
