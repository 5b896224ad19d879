// The per-user folders of the program, by the XDG base-directory rules.
// Resolving only computes a path; nothing is created.
#pragma once

#include <optional>
#include <string>

namespace quillnest::platform {

inline constexpr const char* kAppIdentifier = "com.quillnest.desktop";
inline constexpr const char* kUnknownPath = "unknown path";
// The roaming folder holds the provider settings: it is made for this user alone.
inline constexpr unsigned kRoamingFolderMode = 0700;

// $XDG_DATA_HOME (default ~/.local/share) + identifier.
std::optional<std::string> local_app_dir();
// $XDG_CONFIG_HOME (default ~/.config) + identifier.
std::optional<std::string> roaming_app_dir();
// XDG_DOCUMENTS_DIR from user-dirs.dirs, else $HOME/Documents.
std::optional<std::string> documents_dir();
// local_app_dir + "/logs".
std::optional<std::string> log_dir();

}  // namespace quillnest::platform
