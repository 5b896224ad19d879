#include "vault/command_args.hpp"

#include "vault/paths.hpp"

namespace quillnest::vault {

std::string refuse_nul(std::string value, VaultErrorKind kind) {
  if (has_nul(value)) throw VaultError(kind, outside_text(value));
  return value;
}

std::optional<std::string> refuse_nul(std::optional<std::string> value, VaultErrorKind kind) {
  if (value) return refuse_nul(std::move(*value), kind);
  return value;
}

}  // namespace quillnest::vault
