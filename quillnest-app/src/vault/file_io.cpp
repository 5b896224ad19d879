#include "vault/file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "vault/paths.hpp"

namespace quillnest::vault {

FdGuard::~FdGuard() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

int regular_or_error(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

int open_regular_file(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st;
  int error = ::fstat(fd, &st) != 0 ? errno : regular_or_error(st);
  if (error) {
    ::close(fd);
    fd = -1;
  }
  return error;
}

int read_all(int fd, std::string& out) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    out.append(buffer, static_cast<size_t>(n));
  }
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // a write that takes nothing would never finish
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

bool entry_exists(const std::string& path) { return entry_exists_at(AT_FDCWD, path); }

bool entry_exists_at(int dir_fd, const std::string& name) {
  struct stat st;
  return ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int regular_file_status(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 ? errno : regular_or_error(st);
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int make_dirs(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) == 0) return 0;
  int error = errno;
  if (error == EEXIST) return is_folder(path) ? 0 : EEXIST;
  if (error != ENOENT) return error;
  auto parent = parent_path(path);
  if (!parent || parent->empty() || same_path(*parent, path)) return error;
  if (int e = make_dirs(*parent, mode)) return e;
  if (::mkdir(path.c_str(), mode) == 0) return 0;
  error = errno;
  return error == EEXIST && is_folder(path) ? 0 : error;
}

int rename_no_replace(int from_dir, const std::string& from, int to_dir, const std::string& to) {
  if (::renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error != ENOSYS && error != EINVAL) return error;
  if (entry_exists_at(to_dir, to)) return EEXIST;
  return ::renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0 ? 0 : errno;
}

namespace {

// Empties the folder `name` of `parent_fd`, then removes it.
int remove_folder_at(int parent_fd, const char* name) {
  int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int error = errno;
    ::close(fd);
    return error;
  }
  int error = 0;
  while (!error) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (!entry) {
      error = errno;
      break;
    }
    std::string_view child = entry->d_name;
    if (child == "." || child == "..") continue;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        break;
      }
      folder = S_ISDIR(st.st_mode);
    }
    if (folder) {
      error = remove_folder_at(fd, entry->d_name);
    } else if (::unlinkat(fd, entry->d_name, 0) != 0) {
      error = errno;
    }
  }
  ::closedir(dir);
  if (error) return error;
  return ::unlinkat(parent_fd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

int remove_tree(const std::string& path) { return remove_tree_at(AT_FDCWD, path); }

int remove_tree_at(int dir_fd, const std::string& name) {
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir_fd, name.c_str(), 0) == 0 ? 0 : errno;
  return remove_folder_at(dir_fd, name.c_str());
}

}  // namespace quillnest::vault
