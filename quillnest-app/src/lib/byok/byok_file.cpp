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

namespace {

// The record as the file holds it, its key still protected.
std::optional<ByokConfig> read_stored(const std::string& dir) {
  int fd = -1;
  if (vault::open_regular_file(dir + "/" + kByokFile, fd) != 0) return std::nullopt;
  std::string text;
  {
    vault::FdGuard guard(fd);
    if (vault::read_all(fd, text) != 0) return std::nullopt;
  }
  return read_byok_text(text);
}

// The key the file holds, when it was saved for where `next` sends it.
std::string stored_key_for(const std::string& dir, const ByokConfig& next) {
  std::optional<ByokConfig> stored = read_stored(dir);
  return stored && same_key_destination(*stored, next) ? std::move(stored->api_key) : std::string();
}

}  // namespace

void save_byok_config(const ByokConfig& cfg, KeyOnSave key) {
  std::optional<std::string> dir = platform::roaming_app_dir();
  if (!dir) throw ipc::CommandError(platform::kUnknownPath);
  if (int err = vault::make_dirs(*dir, platform::kRoamingFolderMode))
    throw ipc::CommandError(vault::io_error_text(err));
  ByokConfig stored = cfg;
  std::optional<std::string> key_error;
  if (key == KeyOnSave::KeepStored) {
    stored.api_key = stored_key_for(*dir, cfg);
  } else {
    try {
      stored.api_key = protect_key(cfg.api_key, platform::secret_store());
    } catch (const KeyProtectionError& e) {
      // The other settings are kept all the same, with the key that was
      // there if it was saved for the same provider and endpoint.
      key_error = e.what();
      stored.api_key = stored_key_for(*dir, cfg);
    }
  }
  if (int err = vault::atomic_write(*dir + "/" + kByokFile, write_byok_config(stored), 0600,
                                    vault::LinkAtTarget::Replace))
    throw ipc::CommandError(vault::io_error_text(err));
  if (key_error) throw ipc::CommandError(*key_error);
}

std::optional<LoadedByokConfig> load_byok_config() {
  std::optional<std::string> dir = platform::roaming_app_dir();
  if (!dir) return std::nullopt;
  std::optional<ByokConfig> cfg = read_stored(*dir);
  if (!cfg) return std::nullopt;
  LoadedByokConfig loaded{std::move(*cfg)};
  std::optional<std::string> key = unprotect_key(loaded.cfg.api_key, platform::secret_store());
  if (!key) {
    log::warn(log::kAppTarget, "byok.json 中的 API Key 无法解密（系统密钥环不可用或已更换），原值保留至重新输入");
    loaded.key_unreadable = true;
    key.emplace();
  }
  loaded.cfg.api_key = std::move(*key);
  return loaded;
}

}  // namespace quillnest::byok
