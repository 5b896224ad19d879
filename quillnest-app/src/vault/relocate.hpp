// Moving a file or folder to a free name without ever replacing anything.
#pragma once

#include <cstdint>
#include <string>

#include "state/app_state.hpp"

namespace quillnest::vault {

enum class EntryType { File, Folder };

// The name for the n-th candidate, n from 1.
using NameAt = std::string (*)(std::string_view base, std::uint64_t n);

struct Relocation {
  std::string path;  // the new path; `from` itself when nothing changed
  int error = 0;     // the rename's error number
};

// With the store's lock held: renames `from` into `folder` under the first
// candidate name_at(base, n) where nothing exists on disk and no open
// document is keyed (a name taken between the look and the rename is
// skipped too), then moves the open documents along. A candidate equal to
// `from` means there is nothing to do.
Relocation relocate(OpenDocuments& store, const std::string& from, const std::string& folder, std::string_view base,
                    NameAt name_at, EntryType type);

}  // namespace quillnest::vault
