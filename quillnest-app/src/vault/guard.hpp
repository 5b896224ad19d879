// Whether a path lies inside the workspace, judged on canonical paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The canonical form of an existing path, or none.
std::optional<std::string> canonical_path(const std::string& path);

}  // namespace quillnest::vault
