#include "documents/rekey.hpp"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "documents/document_store.hpp"
#include "vault/paths.hpp"

namespace quillnest::documents {

namespace {

// Puts `document` under `path` and makes `path` the file it saves to.
void rekey(OpenDocuments& store, std::shared_ptr<OpenDocument> document, const std::string& path) {
  document->path = path;
  insert_open_document(store, path, std::move(document));
}

}  // namespace

std::optional<DocError> rekey_open_document(OpenDocuments& store, const std::string& from, const std::string& to) {
  std::lock_guard guard(store.lock);
  if (vault::has_nul(from) || vault::has_nul(to)) return DocError::io(EINVAL);
  if (std::rename(from.c_str(), to.c_str()) != 0) return DocError::io(errno);
  if (std::shared_ptr<OpenDocument> document = take_open_document(store, from)) rekey(store, std::move(document), to);
  return std::nullopt;
}

void rekey_open_documents_under(OpenDocuments& store, std::string_view from, std::string_view to) {
  std::lock_guard guard(store.lock);
  std::vector<std::string> keys;
  for (const auto& [key, document] : store.by_path)
    if (vault::path_starts_with(key, from)) keys.push_back(key);
  for (const std::string& key : keys) {
    const std::string rest = *vault::relative_to(key, from);
    std::shared_ptr<OpenDocument> document = take_open_document(store, key);
    rekey(store, std::move(document), rest.empty() ? std::string(to) : vault::join_path(to, rest));
  }
}

}  // namespace quillnest::documents
