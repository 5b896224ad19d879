#include "documents/document_store.hpp"

#include "vault/path_key.hpp"

namespace quillnest::documents {

std::shared_ptr<OpenDocument> find_open_document(const OpenDocuments& store, std::string_view path) {
  auto it = store.by_path.find(vault::path_key(path));
  return it == store.by_path.end() ? nullptr : it->second;
}

void insert_open_document(OpenDocuments& store, std::string_view path, std::shared_ptr<OpenDocument> document) {
  store.by_path.insert_or_assign(vault::path_key(path), std::move(document));
}

std::shared_ptr<OpenDocument> take_open_document(OpenDocuments& store, std::string_view path) {
  auto node = store.by_path.extract(vault::path_key(path));
  return node ? std::move(node.mapped()) : nullptr;
}

}  // namespace quillnest::documents
