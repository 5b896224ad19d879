// Naming and creating the file an export writes.
#pragma once

#include <string>
#include <string_view>

#include "vault/folder.hpp"

namespace quillnest::vault {

inline constexpr std::string_view kFallbackStem = "document";

// The note path's file name without its last extension ("notes/a.b.md"
// gives "a.b", ".hidden" stays whole); "document" when the path names no
// file (empty, a root, ending in "..").
std::string export_stem(std::string_view note_path);

struct ExportFile {
  int fd = -1;  // open for writing; the caller closes it
  std::string path;
  std::string name;  // in the folder it was made in
  int error = 0;  // errno of the failed creation when fd is -1
};

// Creates "{stem}.html", else "{stem}-2.html", "{stem}-3.html", ... in
// `folder`. Each candidate is created exclusively and never through a link,
// so an existing file, folder or link (even a dangling one) is never
// opened, replaced or truncated: it just moves the name on.
ExportFile create_export_file(const Folder& folder, std::string_view stem);

}  // namespace quillnest::vault
