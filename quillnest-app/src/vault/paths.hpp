// File paths by the Linux rules: only "/" separates; empty and "." names
// drop, except a "." that starts a relative path; ".." is an ordinary name
// and is never resolved; names compare byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::vault {

struct PathParts {
  bool absolute = false;
  std::vector<std::string_view> names;  // views into the split text
};

PathParts split_path(std::string_view path);
// The parts written back as a path: "/" for the root, "" for no names.
std::string join_parts(const PathParts& parts);

bool same_path(std::string_view a, std::string_view b);
// True when `prefix`'s names start `path`'s names (a path starts itself).
bool path_starts_with(std::string_view path, std::string_view prefix);
// The names of `path` after `root`, joined with "/"; none when `path` is not below or at `root`.
std::optional<std::string> relative_to(std::string_view path, std::string_view root);

// `folder` + "/" + `name`, without doubling a "/" that ends `folder`.
std::string join_path(std::string_view folder, std::string_view name);
// The last name; none for the root, "..", a lone "." and the empty path.
std::optional<std::string_view> file_name(std::string_view path);
// The path without its last name; none for the root and the empty path.
std::optional<std::string> parent_path(std::string_view path);

// Stem and extension of a file name: the extension is the text after the
// last "."; a name without a dot, one whose only dot leads (".bashrc") and
// ".." have none, and then the stem is the whole name.
struct StemAndExtension {
  std::string_view stem;
  std::optional<std::string_view> extension;
};
StemAndExtension split_extension(std::string_view name);

// A path as text for messages, events and logs: every ill-formed UTF-8
// sequence becomes U+FFFD.
std::string path_to_string_lossy(std::string_view path);

inline bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

}  // namespace quillnest::vault
