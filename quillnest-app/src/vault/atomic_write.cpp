#include "vault/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "vault/file_io.hpp"
#include "vault/paths.hpp"

namespace quillnest::vault {

namespace {

std::atomic<std::uint64_t> g_temp_counter{0};

// The file a write of `target` replaces: `target` itself, or the end of its
// chain of symbolic links, so that the links survive the rename.
int final_target(const std::string& target, std::string& out) {
  out = target;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;  // a missing name is created
    if (hops == 40) return ELOOP;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(out.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (n == 0 || static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;
    link.resize(static_cast<size_t>(n));
    out = link.front() == '/' ? link : join_path(parent_path(out).value_or(""), link);
  }
}

// The temporary sibling of one write; removed again unless committed.
class TempSibling {
 public:
  TempSibling() = default;
  TempSibling(const TempSibling&) = delete;
  TempSibling& operator=(const TempSibling&) = delete;

  int create(const std::string& target, std::optional<mode_t> mode, LinkAtTarget link) {
    if (link == LinkAtTarget::Replace)
      target_ = target;
    else if (int e = final_target(target, target_))
      return e;
    struct stat st;
    std::optional<mode_t> bits = mode;
    if (!bits && ::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) bits = st.st_mode & 07777;
    // Exclusive and not through a link: a name planted in advance is never
    // written through; the next counter value is taken instead.
    for (;;) {
      path_ = temp_sibling_path(target_);
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.value_or(0666));
      if (fd_ >= 0) break;
      if (errno != EEXIST) return errno;
    }
    created_ = true;
    if (bits && ::fchmod(fd_, *bits) != 0) return errno;
    return 0;
  }

  int fd() const { return fd_; }

  int commit() {
    if (::fsync(fd_) != 0) return errno;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return errno;
    if (::rename(path_.c_str(), target_.c_str()) != 0) return errno;
    created_ = false;
    return 0;
  }

  ~TempSibling() {
    if (fd_ >= 0) ::close(fd_);
    if (created_) ::unlink(path_.c_str());
  }

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
};

}  // namespace

std::string temp_sibling_path(std::string_view target) {
  std::uint64_t n = g_temp_counter.fetch_add(1);
  std::string suffix = ".quillnest-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
  auto name = file_name(target);
  if (!name) return join_path(target, "." + suffix);
  return join_path(parent_path(target).value_or(""), "." + std::string(*name) + suffix);
}

int atomic_write(const std::string& target, std::string_view contents, std::optional<mode_t> mode,
                 LinkAtTarget link) {
  TempSibling temp;
  if (int e = temp.create(target, mode, link)) return e;
  if (int e = write_all(temp.fd(), contents)) return e;
  return temp.commit();
}

int atomic_copy_from(int source_fd, const std::string& target) {
  TempSibling temp;
  if (int e = temp.create(target, std::nullopt, LinkAtTarget::WriteThrough)) return e;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(source_fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    if (int e = write_all(temp.fd(), std::string_view(buffer, static_cast<size_t>(n)))) return e;
  }
  return temp.commit();
}

int atomic_copy(const std::string& source, const std::string& target) {
  int fd;
  if (int e = open_regular_file(source, fd)) return e;
  FdGuard guard(fd);
  return atomic_copy_from(fd, target);
}

}  // namespace quillnest::vault
