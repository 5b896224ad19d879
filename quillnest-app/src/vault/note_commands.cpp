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

std::string root_created() {
  std::string root = resolve_workspace_root();
  if (int e = make_dirs(root)) throw VaultError::io(e);
  return root;
}

// The rename inside a store re-keying fails with the document error's text.
std::string rekey_failure_text(int error) { return "文件读取失败: " + io_error_text(error); }

std::string target_folder(const std::string& root, const std::string& dest, Kind kind) {
  auto rel = safe_relative_dir(dest);
  if (!rel) throw VaultError(kind, bad_folder_text(dest));
  return rel->empty() ? root : join_path(root, *rel);
}

// Renames or moves the file or folder `from` under the store's lock; answers
// the new path, `from` when nothing changed.
Relocation relocate_locked(App& app, const std::string& from, const std::string& folder, std::string_view base,
                           NameAt name_at, EntryType type) {
  OpenDocuments& store = *app.state.open_documents;
  std::lock_guard guard(store.lock);
  return relocate(store, from, folder, base, name_at, type);
}

std::string logged_move(std::string_view line, const std::string& from, const std::string& to) {
  log::info(log::kVaultTarget, std::string(line) + from + " → " + to);
  return ipc::path_answer(to);
}

}  // namespace

std::string note_create(App&, const ipc::Args& args) {
  auto name = refuse_nul(args.optional_string("name"), Kind::Create);
  std::string root = root_created();
  PathResult reserved = unique_note_path(root, note_title_from_name(name), std::nullopt);
  if (reserved.error) throw VaultError(Kind::Create, failed_at_text(reserved.path, reserved.error));
  if (int e = atomic_write(reserved.path, "")) throw VaultError(Kind::Create, failed_at_text(reserved.path, e));
  log::info(log::kVaultTarget, "新建笔记: " + reserved.path);
  return ipc::path_answer(reserved.path);
}

std::string folder_create(App&, const ipc::Args& args) {
  auto name = refuse_nul(args.optional_string("name"), Kind::Create);
  std::string root = root_created();
  std::string base = note_title_from_name(name);
  if (base == kDefaultNoteName) base = kDefaultFolderName;
  for (;;) {
    std::string path = unique_folder_path(root, base);
    if (::mkdir(path.c_str(), 0777) == 0) {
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
  if (!below_workspace(path, root) || regular_file_status(path) != 0)
    throw VaultError(Kind::Rename, outside_text(path));
  std::string base = note_title_from_name(name);
  auto parent = parent_path(path);
  if (!parent) throw VaultError(Kind::Rename, "解析不出父目录");
  Relocation moved = relocate_locked(app, path, *parent, base, nth_note_name, EntryType::File);
  if (moved.error) throw VaultError(Kind::Rename, rekey_failure_text(moved.error));
  if (moved.path == path) return ipc::path_answer(path);
  return logged_move("笔记改名: ", path, moved.path);
}

std::string note_move(App& app, const ipc::Args& args) {
  std::string path = refuse_nul(args.path("path"), Kind::Move);
  std::string dest = args.string("dest");
  std::string root = resolve_workspace_root();
  if (!below_workspace(path, root) || regular_file_status(path) != 0) throw VaultError(Kind::Move, outside_text(path));
  std::string folder = target_folder(root, dest, Kind::Move);
  if (int e = make_dirs(folder)) throw VaultError(Kind::Move, failed_at_text(folder, e));
  auto name = file_name(path);
  if (!name) throw VaultError(Kind::Move, "解析不出文件名");
  Relocation moved = relocate_locked(app, path, folder, *name, nth_move_name, EntryType::File);
  if (moved.error) throw VaultError(Kind::Move, rekey_failure_text(moved.error));
  if (moved.path == path) return ipc::path_answer(path);
  return logged_move("笔记移动: ", path, moved.path);
}

std::string folder_move(App& app, const ipc::Args& args) {
  std::string path = refuse_nul(args.path("path"), Kind::Move);
  std::string dest = args.string("dest");
  std::string root = resolve_workspace_root();
  auto checked = inside_workspace(path, root);
  if (!checked || !is_folder(path)) throw VaultError(Kind::Move, outside_text(path));
  std::string folder = target_folder(root, dest, Kind::Move);
  auto canonical_folder = canonical_path(folder);
  if (path_starts_with(folder, path) || (canonical_folder && path_starts_with(*canonical_folder, *checked)))
    throw VaultError(Kind::Move, "不能把文件夹移进它自己");
  auto name = file_name(path);
  if (!name) throw VaultError(Kind::Move, "解析不出文件夹名");
  Relocation moved = relocate_locked(app, path, folder, *name, nth_plain_name, EntryType::Folder);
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
  if (int e = make_dirs(root)) throw VaultError::io(e);
  PathResult target = unique_note_path(root, base, std::nullopt);
  if (target.error) throw VaultError(Kind::Adopt, failed_at_text(target.path, target.error));
  if (int e = atomic_copy_from(fd, target.path)) throw VaultError(Kind::Adopt, failed_at_text(source, e));
  return logged_move("收编文件: ", source, target.path);
}

std::string note_delete(App&, const ipc::Args& args) {
  std::string path = refuse_nul(args.path("path"), Kind::Delete);
  std::string root = resolve_workspace_root();
  if (!below_workspace(path, root)) throw VaultError(Kind::Delete, outside_text(path));
  if (::unlink(path.c_str()) != 0) throw VaultError(Kind::Delete, failed_at_text(path, errno));
  log::info(log::kVaultTarget, "删除笔记: " + path);
  return "null";
}

std::string folder_delete(App&, const ipc::Args& args) {
  std::string path = refuse_nul(args.path("path"), Kind::Delete);
  std::string root = resolve_workspace_root();
  if (!below_workspace(path, root) || !is_folder(path)) throw VaultError(Kind::Delete, outside_text(path));
  if (int e = remove_tree(path)) throw VaultError(Kind::Delete, failed_at_text(path, e));
  log::info(log::kVaultTarget, "删除文件夹: " + path);
  return "null";
}

}  // namespace quillnest::vault
