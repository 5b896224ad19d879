#include "json/decode.hpp"
#include "log/log.hpp"
#include "vault/base64.hpp"
#include "vault/command_bodies.hpp"
#include "vault/file_io.hpp"
#include "vault/guard.hpp"
#include "vault/images.hpp"
#include "vault/io_error.hpp"
#include "vault/paths.hpp"
#include "vault/vault_error.hpp"
#include "vault/workspace.hpp"

namespace quillnest::vault {

namespace {

// 3 x this many base64 characters is at most 67,108,851: about 16 MiB decoded.
constexpr size_t kMaxPayload = 67108851 / 3;

VaultError refused(std::string message) { return VaultError(VaultErrorKind::Adopt, message); }

// A byte as the character of the same code point, in UTF-8.
std::string byte_as_character(unsigned char c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

}  // namespace

std::string image_save(App&, const ipc::Args& args) {
  std::string data = args.decode_field("data", [](json::Value& v) { return json::take_string(v); });
  std::string mime = args.string("mime");
  auto extension = extension_for_mime(mime);
  if (!extension) throw refused("不支持的图片类型: " + mime);
  size_t comma = data.find(',');
  std::string_view payload = comma == std::string::npos ? std::string_view(data) : std::string_view(data).substr(comma + 1);
  if (payload.size() > kMaxPayload) throw refused("图片超过 16 MB 上限");
  Base64Decoded decoded = decode_base64(payload);
  if (decoded.invalid) throw refused("base64 解码失败: 无效 base64 字符: " + byte_as_character(*decoded.invalid));
  if (decoded.bytes.empty()) throw refused("图片数据为空");
  if (!sniff_image_header(decoded.bytes, *extension)) throw refused("文件头与声明格式 " + mime + " 不符");
  std::string root = resolve_workspace_root();
  return json::quote(save_pasted_image(root, decoded.bytes, *extension));
}

std::string image_read(App&, const ipc::Args& args) {
  std::string rel = args.string("rel");
  std::string root = resolve_workspace_root();
  std::string full = rel.starts_with('/') ? rel : join_path(root, rel);
  auto checked = inside_workspace(full, root);
  auto name = file_name(full);
  auto extension = name ? split_extension(*name).extension : std::nullopt;
  auto mime = extension ? mime_for_extension(*extension) : std::nullopt;
  if (!checked || !mime) throw refused("非法图片路径: " + with_visible_nul(rel));
  int fd;
  std::string bytes;
  int error = open_regular_file(*checked, fd);
  if (!error) {
    FdGuard guard(fd);
    error = read_all(fd, bytes);
  }
  if (error) {
    log::warn(log::kVaultTarget, "图片读取失败: " + full + " — " + io_error_text(error));
    throw refused("图片读取失败: " + io_error_text(error));
  }
  return json::quote("data:" + std::string(*mime) + ";base64," + encode_base64(bytes));
}

}  // namespace quillnest::vault
