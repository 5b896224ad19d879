// The workspace root and workspace.json. The root is resolved anew by every
// command: nothing caches it, so a change takes effect with the next command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillnest::vault {

struct WorkspaceConfig {
  std::uint32_t version;
  std::string path;
};

inline constexpr std::uint32_t kWorkspaceConfigVersion = 1;

// The stored record, or none when the text is unusable: not exactly one
// JSON object, a missing or doubled key, a wrong type, or a path that is
// not absolute or holds U+0000.
std::optional<WorkspaceConfig> parse_workspace_config(std::string_view text);
// The compact file: {"version":1,"path":...}.
std::string workspace_config_json(std::string_view root);

// local_app_dir + "/workspace.json"; none when that folder is unknown.
std::optional<std::string> workspace_config_path();

// The stored root (a version-0 file is migrated), else the documents folder
// joined with "quillnest", neither created nor saved. Throws VaultError
// `Path` when the documents folder is unknown.
std::string resolve_workspace_root();
// Stores `root` with version 1. Throws VaultError `Path` or `Io`.
void save_workspace_config(std::string_view root);

}  // namespace quillnest::vault
