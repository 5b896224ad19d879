#include "vault/guard.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

#include "vault/file_io.hpp"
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

bool gone_below_workspace(std::string_view path, std::string_view root) {
  if (has_nul(path) || has_nul(root)) return false;
  auto rel = relative_to(path, root);
  if (!rel || rel->empty()) return false;
  for (std::string_view name : split_path(*rel).names)
    if (name == "..") return false;
  std::string text(path);
  struct stat st;
  if (::lstat(text.c_str(), &st) == 0 || errno != ENOENT) return false;
  std::optional<std::string> up = parent_path(text);
  while (up && !up->empty() && !entry_exists(*up)) up = parent_path(*up);
  return up && is_inside_workspace(*up, root);
}

int HeldEntry::stat(struct stat& st) const {
  return ::fstatat(folder.fd(), name.c_str(), &st, 0) == 0 ? 0 : errno;
}

std::optional<HeldEntry> hold_below_workspace(const std::string& path, const std::string& root) {
  if (!below_workspace(path, root)) return std::nullopt;
  auto name = file_name(path);
  auto parent = parent_path(path);
  if (!name || !parent) return std::nullopt;
  HeldEntry entry;
  if (Folder::open(parent->empty() ? "." : *parent, entry.folder) != 0) return std::nullopt;
  std::string canonical_root = canonical_path(root).value_or(root);
  if (!path_starts_with(entry.folder.real_path(), canonical_root)) return std::nullopt;
  entry.name = std::string(*name);
  entry.path = path;
  return entry;
}

WorkspaceFolder open_workspace_folder(const std::string& root, std::string_view rel, bool create) {
  WorkspaceFolder out;
  if (create && (out.error = make_dirs(root))) return out;
  if ((out.error = Folder::open(root, out.folder))) return out;
  const std::string canonical_root = out.folder.real_path();
  for (std::string_view name : split_path(rel).names) {
    Folder next;
    if ((out.error = out.folder.open_child(name, create, next))) return out;
    out.folder = std::move(next);
    if (!path_starts_with(out.folder.real_path(), canonical_root)) {
      out.outside = true;
      return out;
    }
  }
  return out;
}

}  // namespace quillnest::vault
