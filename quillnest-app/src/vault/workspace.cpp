#include "vault/workspace.hpp"

#include "json/decode.hpp"
#include "json/json.hpp"
#include "log/log.hpp"
#include "platform/folders.hpp"
#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"
#include "vault/paths.hpp"
#include "vault/vault_error.hpp"

namespace quillnest::vault {

std::optional<WorkspaceConfig> parse_workspace_config(std::string_view text) {
  try {
    json::Value value = json::parse(text);
    if (!value.is_object()) return std::nullopt;
    json::RecordFields fields(value, "struct WorkspaceConfig", {"version", "path"});
    WorkspaceConfig config{json::expect_u32(fields.required(0)), json::expect_string(fields.required(1))};
    // Every command would act on some other folder than the one stored.
    if (!config.path.starts_with('/') || has_nul(config.path)) return std::nullopt;
    return config;
  } catch (const json::ParseError&) {
    return std::nullopt;
  } catch (const json::DecodeError&) {
    return std::nullopt;
  }
}

std::string workspace_config_json(std::string_view root) {
  std::string out = "{\"version\":" + std::to_string(kWorkspaceConfigVersion) + ",\"path\":";
  json::write_string(out, root);
  out += '}';
  return out;
}

std::optional<std::string> workspace_config_path() {
  auto local = platform::local_app_dir();
  if (!local) return std::nullopt;
  return join_path(*local, "workspace.json");
}

namespace {

std::optional<WorkspaceConfig> read_workspace_config() {
  auto path = workspace_config_path();
  if (!path) return std::nullopt;
  int fd;
  if (open_regular_file(*path, fd)) return std::nullopt;
  FdGuard guard(fd);
  std::string text;
  if (read_all(fd, text)) return std::nullopt;
  return parse_workspace_config(text);
}

}  // namespace

std::string resolve_workspace_root() {
  if (auto config = read_workspace_config()) {
    if (config->version == 0) {
      log::info(log::kVaultTarget, "配置迁移 v0 → v1: " + config->path);
      try {
        save_workspace_config(config->path);
      } catch (const VaultError&) {
        // The stored root still holds; the migration is tried again next time.
      }
    }
    return config->path;
  }
  auto documents = platform::documents_dir();
  if (!documents) throw VaultError::path();
  return join_path(*documents, "quillnest");
}

void save_workspace_config(std::string_view root) {
  auto path = workspace_config_path();
  if (!path) throw VaultError::path();
  if (int e = make_dirs(*parent_path(*path))) throw VaultError::io(e);
  if (int e = atomic_write(*path, workspace_config_json(root))) throw VaultError::io(e);
}

}  // namespace quillnest::vault
