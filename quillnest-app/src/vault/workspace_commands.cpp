#include <cerrno>

#include "log/log.hpp"
#include "vault/command_bodies.hpp"
#include "vault/file_io.hpp"
#include "vault/listing.hpp"
#include "vault/paths.hpp"
#include "vault/vault_error.hpp"
#include "vault/workspace.hpp"

namespace quillnest::vault {

std::string workspace_get(App&, const ipc::Args&) { return ipc::path_answer(resolve_workspace_root()); }

std::string workspace_set(App&, const ipc::Args& args) {
  std::string path = args.string("path");
  // A root the resolver would refuse must not be reported as set.
  if (path.empty()) throw VaultError(VaultErrorKind::Io, "工作空间路径为空");
  if (!path.starts_with('/')) throw VaultError(VaultErrorKind::Io, "工作空间必须是绝对路径: " + path);
  if (has_nul(path)) throw VaultError::io(EINVAL);
  if (int e = make_dirs(path)) throw VaultError::io(e);
  save_workspace_config(path);
  log::info(log::kVaultTarget, "工作空间切换: " + path);
  return ipc::path_answer(path);
}

std::string vault_list(App&, const ipc::Args&) {
  std::string root = resolve_workspace_root();
  std::vector<VaultEntry> list;
  try {
    list = list_vault(root);
  } catch (const VaultError&) {
    throw;
  } catch (const std::exception& e) {
    throw VaultError(VaultErrorKind::Io, std::string("vault 扫描任务失败: ") + e.what());
  }
  return listing_json(list);
}

}  // namespace quillnest::vault
