#include "vault/rekey.hpp"

#include <atomic>
#include <vector>

#include "vault/path_key.hpp"
#include "vault/paths.hpp"

namespace quillnest::vault {

namespace {

std::atomic<DocumentPathSetter> g_set_path{nullptr};

void move_entry(OpenDocuments& store, const std::string& old_key, const std::string& new_path) {
  auto node = store.by_path.extract(old_key);
  if (node.empty()) return;
  if (DocumentPathSetter set = g_set_path.load(); set && node.mapped()) set(*node.mapped(), new_path);
  store.by_path.insert_or_assign(path_key(new_path), std::move(node.mapped()));
}

}  // namespace

void set_document_path_setter(DocumentPathSetter setter) { g_set_path.store(setter); }

void rekey_open_document(OpenDocuments& store, std::string_view old_path, const std::string& new_path) {
  move_entry(store, path_key(old_path), new_path);
}

void rekey_open_documents_under(OpenDocuments& store, std::string_view old_folder, std::string_view new_folder) {
  std::vector<std::string> keys;
  for (const auto& [key, document] : store.by_path)
    if (path_starts_with(key, old_folder)) keys.push_back(key);
  for (const std::string& key : keys) {
    std::string rest = *relative_to(key, old_folder);
    move_entry(store, key, rest.empty() ? std::string(new_folder) : join_path(new_folder, rest));
  }
}

bool is_open(const OpenDocuments& store, std::string_view path) { return store.by_path.contains(path_key(path)); }

bool has_open_under(const OpenDocuments& store, std::string_view folder) {
  for (const auto& [key, document] : store.by_path)
    if (path_starts_with(key, folder)) return true;
  return false;
}

}  // namespace quillnest::vault
