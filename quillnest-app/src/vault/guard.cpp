#include "vault/guard.hpp"

#include <cstdlib>

#include "vault/paths.hpp"

namespace quillnest::vault {

std::optional<std::string> canonical_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::optional<std::string> inside_workspace(std::string_view path, std::string_view root) {
  if (has_nul(path) || has_nul(root)) return std::nullopt;
  if (auto rel = relative_to(path, root)) {
    for (std::string_view name : split_path(*rel).names)
      if (name == "..") return std::nullopt;
  }
  std::string canonical_root = canonical_path(std::string(root)).value_or(std::string(root));
  std::optional<std::string> checked = canonical_path(std::string(path));
  if (!checked) {
    auto name = file_name(path);
    auto parent = parent_path(path);
    if (!name || !parent) return std::nullopt;
    auto canonical_parent = canonical_path(parent->empty() ? "." : *parent);
    if (!canonical_parent) return std::nullopt;
    checked = join_path(*canonical_parent, *name);
  }
  if (!path_starts_with(*checked, canonical_root)) return std::nullopt;
  return checked;
}

std::optional<std::string> below_workspace(std::string_view path, std::string_view root) {
  auto checked = inside_workspace(path, root);
  if (!checked || same_path(*checked, canonical_path(std::string(root)).value_or(std::string(root))))
    return std::nullopt;
  return checked;
}

}  // namespace quillnest::vault
