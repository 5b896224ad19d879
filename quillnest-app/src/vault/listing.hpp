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

// Far above real workspaces; it bounds only what a link cycle or a runaway
// folder costs. A workspace beyond it is refused rather than shown in part.
inline constexpr std::size_t kListingBound = 500000;

const char* entry_kind_name(EntryKind kind);  // "note", "attachment", "dir"

// Appends the entries below `folder` (inside `root`), depth first, a folder
// before its contents. False when one more entry was met while the list held
// `bound` entries: the walk stopped there. Hidden names
// and names that are not UTF-8 are left out with everything below them (the
// latter with a warning); what unreadable folders hold is left out silently.
// The root's own "images" folder is not listed. Links to folders are
// followed, but a folder already on the way down (the same device and inode)
// is left out: a link cycle lists each folder once. Temporary files left by
// a killed save (stale_temps.hpp) are removed from every folder reached
// without a link, "images" too: never through one, which may lead out.
bool walk_vault(const std::string& folder, const std::string& root, std::vector<VaultEntry>& list,
                std::size_t bound = kListingBound);

// The whole listing of `root`, sorted by `rel` bytes (stable). Throws
// VaultError when the workspace holds more than `bound` entries, and says so
// in the log once for that root.
std::vector<VaultEntry> list_vault(const std::string& root, std::size_t bound = kListingBound);

// The compact JSON array [{"path","rel","kind"}, ...]. Throws CommandError
// when a path is not valid UTF-8 (possible only through the root itself).
std::string listing_json(const std::vector<VaultEntry>& list);

}  // namespace quillnest::vault
