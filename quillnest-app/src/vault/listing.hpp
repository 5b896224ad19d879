// The workspace as one flat list: visible folders, notes and PDF attachments.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillnest::vault {

enum class EntryKind { Note, Attachment, Dir };

struct VaultEntry {
  std::string path;  // the root joined with the names down to the entry
  std::string rel;   // the names below the root, joined with "/"
  EntryKind kind;
};

inline constexpr std::size_t kListingCap = 2000;

const char* entry_kind_name(EntryKind kind);  // "note", "attachment", "dir"

// Appends the entries below `folder` (inside `root`), depth first, a folder
// before its contents, until the list holds kListingCap entries. Hidden names
// and names that are not UTF-8 are left out with everything below them (the
// latter with a warning); unreadable folders are left out silently. The
// root's own "images" folder is not listed. Temporary files left by a killed
// save (stale_temps.hpp) are removed from every folder read, "images" too.
void walk_vault(const std::string& folder, const std::string& root, std::vector<VaultEntry>& list);

// The whole listing of `root`, sorted by `rel` bytes (stable).
std::vector<VaultEntry> list_vault(const std::string& root);

// The compact JSON array [{"path","rel","kind"}, ...]. Throws CommandError
// when a path is not valid UTF-8 (possible only through the root itself).
std::string listing_json(const std::vector<VaultEntry>& list);

}  // namespace quillnest::vault
