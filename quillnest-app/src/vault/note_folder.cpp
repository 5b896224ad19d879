#include "vault/note_folder.hpp"

#include <sys/stat.h>

#include "log/log.hpp"
#include "vault/guard.hpp"
#include "vault/paths.hpp"

namespace quillnest::vault {

namespace {

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool plain_names(std::string_view rel) {
  for (std::string_view name : split_path(rel).names)
    if (name == "." || name == "..") return false;
  return true;
}

}  // namespace

NoteFolder remake_note_folder(const std::string& note, const std::string& root) {
  const std::optional<std::string> folder = parent_path(note);
  if (!folder || is_folder(*folder)) return {};
  NoteFolder out{NoteFolder::State::Gone, *folder};
  for (std::optional<std::string> up = parent_path(out.missing); up && !is_folder(*up); up = parent_path(*up))
    out.missing = *up;
  const std::optional<std::string> rel = relative_to(*folder, root);
  if (root.empty() || has_nul(note) || !rel || !plain_names(*rel)) return out;
  const WorkspaceFolder made = open_workspace_folder(root, *rel, true);
  if (made.error || made.outside) return out;
  out.state = NoteFolder::State::Remade;
  log::info(log::kVaultTarget, "重新创建文件夹: " + path_to_string_lossy(out.missing));
  return out;
}

}  // namespace quillnest::vault
