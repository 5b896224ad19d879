#include "import/image_import.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "import/document_import.hpp"
#include "log/log.hpp"
#include "vault/images.hpp"
#include "vault/io_error.hpp"
#include "vault/names.hpp"
#include "vault/paths.hpp"
#include "vault/vault_error.hpp"
#include "vault/workspace.hpp"

namespace quillnest::import {

namespace {

using vault::VaultError;
using vault::VaultErrorKind;

// The stored image's path relative to the root; throws VaultError.
std::string store_image(const std::string& path, std::int64_t now) {
  std::string shown = vault::path_to_string_lossy(path);
  auto extension = vault::image_extension(path);
  if (!extension) throw VaultError(VaultErrorKind::Adopt, "不支持的图片类型: " + shown);
  std::string read_failure = "拖入图片读取失败 " + shown + ": ";
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    throw VaultError(VaultErrorKind::Adopt, read_failure + vault::io_error_text(errno));
  // Refused before it is read.
  if (static_cast<std::uint64_t>(st.st_size) > kImageSizeLimit)
    throw VaultError(VaultErrorKind::Adopt, "图片超过 16 MB 上限");
  std::string bytes = read_dropped_file(path, read_failure);
  if (!vault::sniff_image_header(bytes, *extension))
    throw VaultError(VaultErrorKind::Adopt, "文件头与扩展名不符: " + shown);
  std::string root = vault::resolve_workspace_root();
  return vault::save_pasted_image(root, bytes, *extension, now);
}

}  // namespace

std::int64_t system_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

void run_images_job(ipc::Host& host, const ImportJob& job, const Clock& clock) {
  std::vector<std::string> stored;
  for (const std::string& path : job.paths) {
    try {
      stored.push_back(vault::path_to_string_lossy(store_image(path, clock())));
    } catch (const std::exception& e) {
      log::warn(log::kAppTarget, "拖入图片保存失败 " + vault::path_to_string_lossy(path) + ": " + e.what());
    }
  }
  if (!stored.empty()) host.emit(kDropImageEvent, string_array_json(stored));
}

}  // namespace quillnest::import
