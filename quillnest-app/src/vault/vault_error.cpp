#include "vault/vault_error.hpp"

#include "platform/folders.hpp"
#include "vault/io_error.hpp"

namespace quillnest::vault {

std::string_view vault_error_prefix(VaultErrorKind kind) {
  switch (kind) {
    case VaultErrorKind::Io: return "笔记目录读取失败: ";
    case VaultErrorKind::Path: return "系统目录解析失败: ";
    case VaultErrorKind::Create: return "新建笔记失败: ";
    case VaultErrorKind::Delete: return "删除笔记失败: ";
    case VaultErrorKind::Adopt: return "收编文件失败: ";
    case VaultErrorKind::Rename: return "重命名失败: ";
    case VaultErrorKind::Move: return "移动失败: ";
    case VaultErrorKind::Reveal: return "在访达中显示失败: ";
    case VaultErrorKind::OpenAttachment: return "打开附件失败: ";
    case VaultErrorKind::Convert: return "文档转换失败: ";
  }
  return "";
}

VaultError::VaultError(VaultErrorKind kind, std::string_view message)
    : ipc::CommandError(std::string(vault_error_prefix(kind)) + std::string(message)), kind_(kind) {}

VaultError VaultError::io(int error) { return VaultError(VaultErrorKind::Io, io_error_text(error)); }

VaultError VaultError::path() { return VaultError(VaultErrorKind::Path, platform::kUnknownPath); }

std::string with_visible_nul(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\0') {
      out += "\\u0000";
    } else {
      out += c;
    }
  }
  return out;
}

std::string outside_text(std::string_view path) { return "越权路径: " + with_visible_nul(path); }

std::string bad_folder_text(std::string_view dest) { return "非法目录: " + with_visible_nul(dest); }

std::string failed_at_text(std::string_view path, int error) {
  return with_visible_nul(path) + ": " + io_error_text(error);
}

}  // namespace quillnest::vault
