#include "vault/listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "ipc/args.hpp"
#include "json/json.hpp"
#include "log/log.hpp"
#include "text/utf8.hpp"
#include "vault/paths.hpp"
#include "vault/stale_temps.hpp"
#include "vault/vault_error.hpp"

namespace quillnest::vault {

namespace {

// A name as printable text for the log: bytes outside ASCII as \xNN.
std::string escaped_name(std::string_view name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::optional<EntryKind> file_kind(std::string_view name) {
  auto extension = split_extension(name).extension;
  if (!extension) return std::nullopt;
  if (*extension == "md" || *extension == "markdown") return EntryKind::Note;
  if (extension->size() == 3 && (((*extension)[0] | 0x20) == 'p') && (((*extension)[1] | 0x20) == 'd') &&
      (((*extension)[2] | 0x20) == 'f'))
    return EntryKind::Attachment;
  return std::nullopt;
}

// What an entry is: a folder (following links) and whether it is a link.
// d_type saves the metadata query except where it is unknown or a link. An
// entry whose metadata cannot be read counts as a file.
struct EntryType {
  bool folder = false;
  bool link = false;
};

EntryType entry_type(int dir_fd, const dirent& entry) {
  if (entry.d_type == DT_DIR) return {true, false};
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return {false, false};
  struct stat st;
  bool link = entry.d_type == DT_LNK;
  if (entry.d_type == DT_UNKNOWN) link = ::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  return {::fstatat(dir_fd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode), link};
}

// A folder by device and inode: the same folder, however it was reached.
struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> folder_id(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

struct Walk {
  std::vector<VaultEntry>& list;
  std::size_t bound;
  bool stopped = false;
  std::time_t now = std::time(nullptr);
  // The folders from the root down to the one being read: a link back to
  // one of them would list it again and again.
  std::vector<FolderId> on_path;

  // Room for one more entry; the walk stops when there is none.
  bool room() {
    if (list.size() >= bound) stopped = true;
    return !stopped;
  }

  // Hidden names are not listed; temporary files that a killed save left
  // are removed on the way, in folders reached without a link only: a link
  // may lead out of the workspace.
  void hidden(int dir_fd, const std::string& path, std::string_view name, bool sweeping) const {
    if (sweeping && remove_stale_temp(dir_fd, name, now))
      log::info(log::kVaultTarget, "清理残留临时文件: " + join_path(path, name));
  }

  // The root's "images" folder is not listed, but its left-over temporary
  // files go too.
  void sweep(int fd, const std::string& path) const {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return;
    }
    while (dirent* entry = ::readdir(dir))
      if (entry->d_name[0] == '.') hidden(::dirfd(dir), path, entry->d_name, true);
    ::closedir(dir);
  }

  // Reads the folder open at `fd` (taken over) and what lies below it.
  void folder(int fd, const std::string& path, const std::string& rel, bool at_root, bool sweeping) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return;
    }
    const std::optional<FolderId> id = folder_id(fd);
    if (id) on_path.push_back(*id);
    while (!stopped) {
      dirent* entry = ::readdir(dir);
      if (!entry) break;
      std::string_view name = entry->d_name;
      if (name.starts_with('.')) {
        hidden(fd, path, name, sweeping);
        continue;
      }
      if (!text::is_valid_utf8(name)) {
        log::warn(log::kVaultTarget, "跳过名称不是 UTF-8 的条目: " + join_path(path, escaped_name(name)));
        continue;
      }
      const EntryType type = entry_type(fd, *entry);
      if (!type.folder) {
        if (auto kind = file_kind(name); kind && room())
          list.push_back({join_path(path, name), rel.empty() ? std::string(name) : rel + "/" + std::string(name), *kind});
        continue;
      }
      // A folder that was no link when looked at is opened as no link: one
      // put in its place meanwhile is not followed.
      const int child = ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (type.link ? 0 : O_NOFOLLOW));
      std::optional<FolderId> child_id = child >= 0 ? folder_id(child) : std::nullopt;
      if (child_id && std::find(on_path.begin(), on_path.end(), *child_id) != on_path.end()) {
        ::close(child);
        continue;
      }
      if (at_root && name == "images") {
        if (child >= 0 && !type.link)
          sweep(child, join_path(path, name));
        else if (child >= 0)
          ::close(child);
        continue;
      }
      if (!room()) {
        if (child >= 0) ::close(child);
        break;
      }
      list.push_back({join_path(path, name), rel.empty() ? std::string(name) : rel + "/" + std::string(name),
                      EntryKind::Dir});
      // An unreadable folder is listed without what it holds.
      if (child < 0) continue;
      const VaultEntry& added = list.back();
      std::string child_path = added.path, child_rel = added.rel;
      folder(child, child_path, child_rel, false, sweeping && !type.link);
    }
    if (id) on_path.pop_back();
    ::closedir(dir);
  }
};

}  // namespace

const char* entry_kind_name(EntryKind kind) {
  switch (kind) {
    case EntryKind::Note: return "note";
    case EntryKind::Attachment: return "attachment";
    case EntryKind::Dir: return "dir";
  }
  return "";
}

bool walk_vault(const std::string& folder, const std::string& root, std::vector<VaultEntry>& list,
                std::size_t bound) {
  std::string rel = relative_to(folder, root).value_or("");
  Walk walk{list, bound};
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) walk.folder(fd, folder, rel, same_path(folder, root), true);
  return !walk.stopped;
}

std::vector<VaultEntry> list_vault(const std::string& root, std::size_t bound) {
  std::vector<VaultEntry> list;
  if (!walk_vault(root, root, list, bound)) {
    // Every refresh of such a workspace meets the bound again; the log says
    // it once a root.
    static std::mutex mutex;
    static auto* logged = new std::set<std::string>();
    std::string count = std::to_string(bound);
    {
      std::lock_guard lock(mutex);
      if (logged->insert(root).second)
        log::warn(log::kVaultTarget, "vault 条目超过上限 " + count + "，停止扫描: " + root);
    }
    throw VaultError(VaultErrorKind::Io, "vault 条目超过上限 " + count);
  }
  std::stable_sort(list.begin(), list.end(), [](const VaultEntry& a, const VaultEntry& b) { return a.rel < b.rel; });
  return list;
}

std::string listing_json(const std::vector<VaultEntry>& list) {
  // Sized once: a listing of many thousand entries would otherwise be copied
  // into fresh memory at every doubling.
  std::size_t size = 2;
  for (const VaultEntry& e : list) size += e.path.size() + e.rel.size() + 48;
  // Only the root can be other than UTF-8 (the walk leaves such names out),
  // so the first path answers for all.
  if (!list.empty()) ipc::path_answer(list.front().path);
  std::string out;
  out.reserve(size);
  out += '[';
  for (const VaultEntry& e : list) {
    if (out.size() > 1) out += ',';
    out += "{\"path\":";
    json::write_string(out, e.path);
    out += ",\"rel\":";
    json::write_string(out, e.rel);
    out += ",\"kind\":\"";
    out += entry_kind_name(e.kind);
    out += "\"}";
  }
  out += ']';
  return out;
}

}  // namespace quillnest::vault
