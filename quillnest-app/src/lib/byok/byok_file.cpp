#include "byok/byok_file.hpp"

#include "byok/key_protection.hpp"
#include "ipc/request.hpp"
#include "log/log.hpp"
#include "platform/folders.hpp"
#include "platform/secret_store.hpp"
#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"
#include "vault/io_error.hpp"

namespace quillnest::byok {

void save_byok_config(const ByokConfig& cfg) {
  std::optional<std::string> dir = platform::roaming_app_dir();
  if (!dir) throw ipc::CommandError(platform::kUnknownPath);
  if (int err = vault::make_dirs(*dir)) throw ipc::CommandError(vault::io_error_text(err));
  ByokConfig stored = cfg;
  try {
    stored.api_key = protect_key(cfg.api_key, platform::secret_store());
  } catch (const KeyProtectionError& e) {
    throw ipc::CommandError(e.what());
  }
  if (int err = vault::atomic_write(*dir + "/" + kByokFile, write_byok_config(stored), 0600))
    throw ipc::CommandError(vault::io_error_text(err));
}

std::optional<ByokConfig> load_byok_config() {
  std::optional<std::string> dir = platform::roaming_app_dir();
  if (!dir) return std::nullopt;
  int fd = -1;
  if (vault::open_regular_file(*dir + "/" + kByokFile, fd) != 0) return std::nullopt;
  std::string text;
  {
    vault::FdGuard guard(fd);
    if (vault::read_all(fd, text) != 0) return std::nullopt;
  }
  std::optional<ByokConfig> cfg = read_byok_text(text);
  if (!cfg) return std::nullopt;
  std::optional<std::string> key = unprotect_key(cfg->api_key, platform::secret_store());
  if (!key) {
    log::warn(log::kAppTarget, "byok.json 中的 API Key 无法解密（系统密钥环不可用或已更换），按未设置处理");
    key.emplace();
  }
  cfg->api_key = std::move(*key);
  return cfg;
}

}  // namespace quillnest::byok
