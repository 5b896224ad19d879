// Arguments of the vault commands that name files.
#pragma once

#include <optional>
#include <string>

#include "vault/vault_error.hpp"

namespace quillnest::vault {

// A path or name argument holding U+0000 would name another file at every
// system call, so it is refused with "越权路径: {}" before any.
std::string refuse_nul(std::string value, VaultErrorKind kind);
std::optional<std::string> refuse_nul(std::optional<std::string> value, VaultErrorKind kind);

}  // namespace quillnest::vault
