#include "vault/relocate.hpp"

#include <cerrno>

#include "documents/document_store.hpp"
#include "documents/rekey.hpp"
#include "vault/file_io.hpp"
#include "vault/paths.hpp"

namespace quillnest::vault {

namespace {

bool has_open_under(const OpenDocuments& store, std::string_view folder) {
  for (const auto& [key, document] : store.by_path)
    if (path_starts_with(key, folder)) return true;
  return false;
}

// A name is taken by anything on disk, and by an open document whose file
// is gone: moving onto it would drop the document's unsaved text.
bool taken(const OpenDocuments& store, const Folder& folder, const std::string& name, EntryType type) {
  if (entry_exists_at(folder.fd(), name)) return true;
  std::string candidate = folder.child(name);
  return type == EntryType::File ? documents::find_open_document(store, candidate) != nullptr
                                 : has_open_under(store, candidate);
}

}  // namespace

Relocation relocate(OpenDocuments& store, const HeldEntry& from, const Folder& to, std::string_view base,
                    NameAt name_at, EntryType type) {
  for (std::uint64_t n = 1;; ++n) {
    std::string name = name_at(base, n);
    if (to.same_as(from.folder) && name == from.name) return {from.path};
    if (taken(store, to, name, type)) continue;
    int error = rename_no_replace(from.folder.fd(), from.name, to.fd(), name);
    std::string candidate = to.child(name);
    if (error == EEXIST) continue;
    if (error) return {candidate, error};
    to.sync();
    if (type == EntryType::File) {
      documents::rekey_open_document(store, from.path, candidate);
    } else {
      documents::rekey_open_documents_under(store, from.path, candidate);
    }
    return {candidate};
  }
}

}  // namespace quillnest::vault
