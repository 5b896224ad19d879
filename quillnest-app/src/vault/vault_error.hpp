// The one error of the vault commands: a prefix naming the failed operation,
// then the cause. The page receives the display text as the rejection.
#pragma once

#include <string>
#include <string_view>

#include "ipc/request.hpp"

namespace quillnest::vault {

enum class VaultErrorKind { Io, Path, Create, Delete, Adopt, Rename, Move, Reveal, OpenAttachment, Convert };

std::string_view vault_error_prefix(VaultErrorKind kind);

class VaultError : public ipc::CommandError {
 public:
  VaultError(VaultErrorKind kind, std::string_view message);
  // `Io` from a system error number.
  static VaultError io(int error);
  // `Path`: the documents or application folder cannot be determined.
  static VaultError path();

  VaultErrorKind kind() const { return kind_; }

 private:
  VaultErrorKind kind_;
};

// An error text ends at its first NUL on its way to the page, so a NUL in
// a path or name it quotes is shown as "\u0000".
std::string with_visible_nul(std::string_view s);

// Texts shared by the commands that take a path or a destination.
std::string outside_text(std::string_view path);         // "越权路径: {}"
std::string bad_folder_text(std::string_view dest);      // "非法目录: {}"
std::string failed_at_text(std::string_view path, int error);  // "{}: {}"

}  // namespace quillnest::vault
