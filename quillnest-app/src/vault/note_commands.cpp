#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "log/log.hpp"
#include "vault/atomic_write.hpp"
#include "vault/command_args.hpp"
#include "vault/command_bodies.hpp"
#include "vault/file_io.hpp"
#include "vault/guard.hpp"
#include "vault/io_error.hpp"
#include "vault/names.hpp"
#include "vault/paths.hpp"
#include "vault/relocate.hpp"
#include "vault/white_space.hpp"
#include "vault/workspace.hpp"

namespace quillnest::vault {

namespace {

using Kind = VaultErrorKind;

constexpr std::string_view kDefaultFolderName = "未命名文件夹";

// The root, created when missing, held open.
Folder root_created(const std::string& root) {
  WorkspaceFolder opened = open_workspace_folder(root, "", true);
  if (opened.error) throw VaultError::io(opened.error);
  return std::move(opened.folder);
}

// The rename inside a store re-keying fails with the document error's text.
std::string rekey_failure_text(int error) { return "文件读取失败: " + io_error_text(error); }

std::string safe_dest(const std::string& dest, Kind kind) {
  auto rel = safe_relative_dir(dest);
  if (!rel) throw VaultError(kind, bad_folder_text(dest));
  return *rel;
}

// The destination folder `rel` of a move, held open; a link on the way out
// of the workspace is refused like a source outside it.
Folder destination(const std::string& root, const std::string& rel, bool create, const std::string& failed_at) {
  WorkspaceFolder opened = open_workspace_folder(root, rel, create);
  std::string folder = rel.empty() ? root : join_path(root, rel);
  if (opened.error) throw VaultError(Kind::Move, failed_at_text(failed_at.empty() ? folder : failed_at, opened.error));
  if (opened.outside) throw VaultError(Kind::Move, outside_text(folder));
  return std::move(opened.folder);
}

// The entry `path` below the workspace, of the type the command needs.
HeldEntry held(const std::string& path, const std::string& root, Kind kind, bool (*fits)(mode_t)) {
  std::optional<HeldEntry> entry = hold_below_workspace(path, root);
  struct stat st;
  if (!entry || entry->stat(st) != 0 || !fits(st.st_mode)) throw VaultError(kind, outside_text(path));
  return std::move(*entry);
}

bool regular_file(mode_t mode) { return S_ISREG(mode); }
bool a_folder(mode_t mode) { return S_ISDIR(mode); }

// An entry that has gone from below the workspace answers as its command's
// own failure does with the missing entry's error, not as a path outside.
void refuse_gone(const std::string& path, const std::string& root, Kind kind,
                 std::string (*failure)(std::string_view path, int error)) {
  if (gone_below_workspace(path, root)) throw VaultError(kind, failure(path, ENOENT));
}

// The note `path` to rename or move.
HeldEntry held_note(const std::string& path, const std::string& root, Kind kind) {
  refuse_gone(path, root, kind, [](std::string_view, int error) { return rekey_failure_text(error); });
  return held(path, root, kind, regular_file);
}

// Renames or moves the entry `from` under the store's lock; answers the new
// path, `from.path` when nothing changed.
Relocation relocate_locked(App& app, const HeldEntry& from, const Folder& to, std::string_view base, NameAt name_at,
                           EntryType type) {
  OpenDocuments& store = *app.state.open_documents;
  std::lock_guard guard(store.lock);
  return relocate(store, from, to, base, name_at, type);
}

std::string logged_move(std::string_view line, const std::string& from, const std::string& to) {
  log::info(log::kVaultTarget, std::string(line) + from + " → " + to);
  return ipc::path_answer(to);
}

}  // namespace

std::string note_create(App&, const ipc::Args& args) {
  auto name = refuse_nul(args.optional_string("name"), Kind::Create);
  Folder root = root_created(resolve_workspace_root());
  PathResult reserved = unique_note_path(root, note_title_from_name(name), std::nullopt);
  if (reserved.error) throw VaultError(Kind::Create, failed_at_text(reserved.path, reserved.error));
  if (int e = atomic_write_at(root, reserved.name, ""))
    throw VaultError(Kind::Create, failed_at_text(reserved.path, e));
  log::info(log::kVaultTarget, "新建笔记: " + reserved.path);
  return ipc::path_answer(reserved.path);
}

std::string folder_create(App&, const ipc::Args& args) {
  auto name = refuse_nul(args.optional_string("name"), Kind::Create);
  Folder root = root_created(resolve_workspace_root());
  std::string base = note_title_from_name(name);
  if (base == kDefaultNoteName) base = kDefaultFolderName;
  for (;;) {
    std::string free = unique_folder_name(root, base);
    std::string path = root.child(free);
    if (::mkdirat(root.fd(), free.c_str(), 0777) == 0) {
      log::info(log::kVaultTarget, "新建文件夹: " + path);
      return ipc::path_answer(path);
    }
    if (errno != EEXIST) throw VaultError(Kind::Create, failed_at_text(path, errno));
  }
}

std::string note_rename(App& app, const ipc::Args& args) {
  std::string path = refuse_nul(args.path("path"), Kind::Rename);
  std::string name = refuse_nul(args.string("name"), Kind::Rename);
  std::string root = resolve_workspace_root();
  HeldEntry note = held_note(path, root, Kind::Rename);
  Relocation moved =
      relocate_locked(app, note, note.folder, note_title_from_name(name), nth_note_name, EntryType::File);
  if (moved.error) throw VaultError(Kind::Rename, rekey_failure_text(moved.error));
  if (moved.path == path) return ipc::path_answer(path);
  return logged_move("笔记改名: ", path, moved.path);
}

std::string note_move(App& app, const ipc::Args& args) {
  std::string path = refuse_nul(args.path("path"), Kind::Move);
  std::string dest = args.string("dest");
  std::string root = resolve_workspace_root();
  HeldEntry note = held_note(path, root, Kind::Move);
  Folder folder = destination(root, safe_dest(dest, Kind::Move), true, "");
  Relocation moved = relocate_locked(app, note, folder, note.name, nth_move_name, EntryType::File);
  if (moved.error) throw VaultError(Kind::Move, rekey_failure_text(moved.error));
  if (moved.path == path) return ipc::path_answer(path);
  return logged_move("笔记移动: ", path, moved.path);
}

std::string folder_move(App& app, const ipc::Args& args) {
  std::string path = refuse_nul(args.path("path"), Kind::Move);
  std::string dest = args.string("dest");
  std::string root = resolve_workspace_root();
  refuse_gone(path, root, Kind::Move, failed_at_text);
  auto checked = inside_workspace(path, root);
  if (!checked || !is_folder(*checked)) throw VaultError(Kind::Move, outside_text(path));
  std::string rel = safe_dest(dest, Kind::Move);
  constexpr std::string_view kIntoItself = "不能把文件夹移进它自己";
  if (path_starts_with(rel.empty() ? root : join_path(root, rel), path)) throw VaultError(Kind::Move, kIntoItself);
  // The destination is not made: a missing one fails as the rename would.
  Folder folder = destination(root, rel, false, path);
  if (path_starts_with(folder.real_path(), *checked)) throw VaultError(Kind::Move, kIntoItself);
  HeldEntry moving = held(path, root, Kind::Move, a_folder);
  Relocation moved = relocate_locked(app, moving, folder, moving.name, nth_plain_name, EntryType::Folder);
  if (moved.error) throw VaultError(Kind::Move, failed_at_text(path, moved.error));
  if (moved.path == path) return ipc::path_answer(path);
  return logged_move("文件夹移动: ", path, moved.path);
}

std::string note_adopt(App&, const ipc::Args& args) {
  std::string source = refuse_nul(args.path("path"), Kind::Adopt);
  std::string root = resolve_workspace_root();
  auto source_name = file_name(source);
  std::string base(source_name ? trim_white_space(split_extension(*source_name).stem) : "");
  if (base.empty()) base = kDefaultNoteName;
  // Opened first: a FIFO, device or folder is refused before a name is reserved.
  int fd;
  if (int e = open_regular_file(source, fd)) throw VaultError(Kind::Adopt, failed_at_text(source, e));
  FdGuard guard(fd);
  Folder folder = root_created(root);
  PathResult target = unique_note_path(folder, base, std::nullopt);
  if (target.error) throw VaultError(Kind::Adopt, failed_at_text(target.path, target.error));
  if (int e = atomic_copy_from_at(fd, folder, target.name)) throw VaultError(Kind::Adopt, failed_at_text(source, e));
  return logged_move("收编文件: ", source, target.path);
}

std::string note_delete(App&, const ipc::Args& args) {
  std::string path = refuse_nul(args.path("path"), Kind::Delete);
  std::string root = resolve_workspace_root();
  refuse_gone(path, root, Kind::Delete, failed_at_text);
  // Any entry, a dangling link too: what is removed is the name itself.
  std::optional<HeldEntry> note = hold_below_workspace(path, root);
  if (!note) throw VaultError(Kind::Delete, outside_text(path));
  if (::unlinkat(note->folder.fd(), note->name.c_str(), 0) != 0)
    throw VaultError(Kind::Delete, failed_at_text(path, errno));
  log::info(log::kVaultTarget, "删除笔记: " + path);
  return "null";
}

std::string folder_delete(App&, const ipc::Args& args) {
  std::string path = refuse_nul(args.path("path"), Kind::Delete);
  std::string root = resolve_workspace_root();
  refuse_gone(path, root, Kind::Delete, failed_at_text);
  HeldEntry doomed = held(path, root, Kind::Delete, a_folder);
  if (int e = remove_tree_at(doomed.folder.fd(), doomed.name))
    throw VaultError(Kind::Delete, failed_at_text(path, e));
  log::info(log::kVaultTarget, "删除文件夹: " + path);
  return "null";
}

}  // namespace quillnest::vault
