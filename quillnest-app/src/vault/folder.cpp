#include "vault/folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "vault/guard.hpp"
#include "vault/paths.hpp"
#include "vault/sync.hpp"

namespace quillnest::vault {

namespace {

// Read access lets the folder be synced; a folder the user may only pass
// through is still opened, as a path.
int open_folder_fd(int dir_fd, const char* name) {
  int fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::openat(dir_fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// Where an open descriptor leads, as the kernel records it.
bool fd_location(int fd, std::string& out) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[4096];
  ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] != '/') return false;
  out.assign(buffer, static_cast<size_t>(n));
  return true;
}

}  // namespace

Folder::Folder(Folder&& other) noexcept { *this = std::move(other); }

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    dev_ = other.dev_;
    ino_ = other.ino_;
    path_ = std::move(other.path_);
    real_ = std::move(other.real_);
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

int Folder::open(const std::string& path, Folder& out) {
  int fd = open_folder_fd(AT_FDCWD, path.empty() ? "." : path.c_str());
  if (fd < 0) return errno;
  return out.adopt(fd, path, path);
}

int Folder::open_child(std::string_view name, bool create, Folder& out) const {
  std::string child_name(name);
  if (create && ::mkdirat(fd_, child_name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  int fd = open_folder_fd(fd_, child_name.c_str());
  if (fd < 0) return errno;
  return out.adopt(fd, child(name), join_path(real_, name));
}

std::string Folder::child(std::string_view name) const { return join_path(path_, name); }

void Folder::sync() const {
  if (fd_ >= 0) (void)sync_to_device(fd_);
}

int Folder::adopt(int fd, std::string path, const std::string& real_hint) {
  struct stat st;
  std::string real;
  int error = ::fstat(fd, &st) != 0 ? errno : 0;
  if (!error && !fd_location(fd, real)) {
    // Without /proc: the canonical form of the name, if it still is this folder.
    auto canonical = canonical_path(real_hint);
    struct stat at;
    if (!canonical || ::stat(canonical->c_str(), &at) != 0 || at.st_dev != st.st_dev || at.st_ino != st.st_ino)
      error = ENOENT;
    else
      real = std::move(*canonical);
  }
  if (error) {
    ::close(fd);
    return error;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  path_ = std::move(path);
  real_ = std::move(real);
  return 0;
}

}  // namespace quillnest::vault
