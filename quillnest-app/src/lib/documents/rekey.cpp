#include "documents/rekey.hpp"

#include <vector>

#include "documents/document_store.hpp"
#include "vault/paths.hpp"

namespace quillnest::documents {

void rekey_open_document(OpenDocuments& store, std::string_view old_path, const std::string& new_path) {
  std::shared_ptr<OpenDocument> document = take_open_document(store, old_path);
  if (!document) return;
  document->path = new_path;
  insert_open_document(store, new_path, std::move(document));
}

void rekey_open_documents_under(OpenDocuments& store, std::string_view old_folder, std::string_view new_folder) {
  std::vector<std::string> keys;
  for (const auto& [key, document] : store.by_path)
    if (vault::path_starts_with(key, old_folder)) keys.push_back(key);
  for (const std::string& key : keys) {
    const std::string rest = *vault::relative_to(key, old_folder);
    rekey_open_document(store, key, rest.empty() ? std::string(new_folder) : vault::join_path(new_folder, rest));
  }
}

}  // namespace quillnest::documents
