// Whether a path lies inside the workspace, judged on canonical paths, and
// the entries and folders of the workspace held open once they are judged.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "vault/folder.hpp"

namespace quillnest::vault {

// The canonical form of `path` when it lies inside `root` (the root itself
// counts), else none. A path that does not exist yet is judged by its
// parent's canonical form joined with its name. A ".." after the root, or a
// path holding U+0000, is never inside. A link inside the workspace that
// leads out is outside; a path from outside that leads in is inside.
std::optional<std::string> inside_workspace(std::string_view path, std::string_view root);

inline bool is_inside_workspace(std::string_view path, std::string_view root) {
  return inside_workspace(path, root).has_value();
}

// Like inside_workspace, but the root itself is refused too: for the
// operations that rename or remove what they are given.
std::optional<std::string> below_workspace(std::string_view path, std::string_view root);

// Whether `path` lies below `root` by its names (no ".." after the root)
// but names nothing, its nearest existing folder inside the workspace: an
// entry that has gone, not one outside.
bool gone_below_workspace(std::string_view path, std::string_view root);

// The canonical form of an existing path, or none.
std::optional<std::string> canonical_path(const std::string& path);

// An entry of the workspace held by its folder: the commands act on `name`
// inside `folder`, never again through the path as given.
struct HeldEntry {
  Folder folder;     // open, and inside the workspace
  std::string name;  // the last name of the path
  std::string path;  // the path as given, for answers, messages and store keys

  // The entry's metadata, following a link.
  [[nodiscard]] int stat(struct stat& st) const;
};

// The entry `path` when it lies below `root` by the rules of below_workspace
// and its parent folder, resolved and opened once, lies inside the root as
// well. A path outside the workspace whose last name is a link into it is
// therefore refused: the link is what a rename or delete would change.
std::optional<HeldEntry> hold_below_workspace(const std::string& path, const std::string& root);

struct WorkspaceFolder {
  Folder folder;
  int error = 0;         // the system's error on the way, at the folder
  bool outside = false;  // a link on the way leads out of the workspace
};

// The workspace folder `rel` ("/"-separated plain names; "" is the root
// itself), opened name by name from the root, each folder on the way checked
// to lie inside the root before anything is made in it. With `create` the
// root and every missing folder are made. A link on the way that leads out
// of the workspace refuses the whole folder.
WorkspaceFolder open_workspace_folder(const std::string& root, std::string_view rel, bool create);

}  // namespace quillnest::vault
