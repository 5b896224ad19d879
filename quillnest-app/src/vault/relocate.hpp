// Moving a file or folder to a free name without ever replacing anything.
#pragma once

#include <cstdint>
#include <string>

#include "state/app_state.hpp"
#include "vault/folder.hpp"
#include "vault/guard.hpp"

namespace quillnest::vault {

enum class EntryType { File, Folder };

// The name for the n-th candidate, n from 1.
using NameAt = std::string (*)(std::string_view base, std::uint64_t n);

struct Relocation {
  std::string path;  // the new path; `from.path` itself when nothing changed
  int error = 0;     // the rename's error number
};

// With the store's lock held: renames the entry `from` into the folder `to`
// under the first candidate name_at(base, n) where nothing exists on disk
// and no open document is keyed (a name taken between the look and the
// rename is skipped too), flushes `to`, then moves the open documents along.
// The entry itself as the candidate means there is nothing to do.
Relocation relocate(OpenDocuments& store, const HeldEntry& from, const Folder& to, std::string_view base,
                    NameAt name_at, EntryType type);

}  // namespace quillnest::vault
