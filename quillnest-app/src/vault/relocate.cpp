#include "vault/relocate.hpp"

#include <cerrno>

#include "vault/file_io.hpp"
#include "vault/paths.hpp"
#include "vault/rekey.hpp"

namespace quillnest::vault {

namespace {

// A name is taken by anything on disk, and by an open document whose file
// is gone: moving onto it would drop the document's unsaved text.
bool taken(const OpenDocuments& store, const std::string& candidate, EntryType type) {
  if (entry_exists(candidate)) return true;
  return type == EntryType::File ? is_open(store, candidate) : has_open_under(store, candidate);
}

}  // namespace

Relocation relocate(OpenDocuments& store, const std::string& from, const std::string& folder, std::string_view base,
                    NameAt name_at, EntryType type) {
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = join_path(folder, name_at(base, n));
    if (same_path(candidate, from)) return {from};
    if (taken(store, candidate, type)) continue;
    int error = rename_no_replace(from, candidate);
    if (error == EEXIST) continue;
    if (error) return {candidate, error};
    if (type == EntryType::File) {
      rekey_open_document(store, from, candidate);
    } else {
      rekey_open_documents_under(store, from, candidate);
    }
    return {candidate};
  }
}

}  // namespace quillnest::vault
