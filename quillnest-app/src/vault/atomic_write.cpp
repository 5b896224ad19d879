#include "vault/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>

#include "vault/file_io.hpp"
#include "vault/paths.hpp"
#include "vault/sync.hpp"

namespace quillnest::vault {

namespace {

constexpr std::string_view kTempMarker = ".quillnest-tmp-";

std::atomic<std::uint64_t> g_temp_counter{0};

std::function<void(WriteStep, const std::string&)>& step_observer() {
  static auto* observer = new std::function<void(WriteStep, const std::string&)>();
  return *observer;
}

void step_done(WriteStep step, const std::string& name) {
  if (const auto& observer = step_observer()) observer(step, name);
}

std::string temp_suffix() {
  std::uint64_t n = g_temp_counter.fetch_add(1);
  return std::string(kTempMarker) + std::to_string(::getpid()) + "-" + std::to_string(n);
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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

// The folder and name that a write of `target` replaces.
int open_target(const std::string& target, LinkAtTarget link, Folder& folder, std::string& name) {
  std::string real = target;
  if (link == LinkAtTarget::WriteThrough)
    if (int e = final_target(target, real)) return e;
  auto last = file_name(real);
  if (!last) return EISDIR;  // the root, or a path ending in ".."
  name = std::string(*last);
  std::string parent = parent_path(real).value_or("");
  return Folder::open(parent.empty() ? "." : parent, folder);
}

// The temporary sibling of one write; removed again unless committed.
class TempSibling {
 public:
  explicit TempSibling(const Folder& folder) : folder_(folder) {}
  TempSibling(const TempSibling&) = delete;
  TempSibling& operator=(const TempSibling&) = delete;

  int create(const std::string& name, std::optional<mode_t> mode) {
    name_ = name;
    struct stat st;
    std::optional<mode_t> bits = mode;
    if (!bits && ::fstatat(folder_.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      bits = st.st_mode & 07777;
    // Exclusive and not through a link: a name planted in advance is never
    // written through; the next counter value is taken instead.
    for (;;) {
      temp_ = temp_sibling_name(name);
      fd_ = ::openat(folder_.fd(), temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     mode.value_or(0666));
      if (fd_ >= 0) break;
      if (errno != EEXIST) return errno;
    }
    created_ = true;
    if (bits && ::fchmod(fd_, *bits) != 0) return errno;
    step_done(WriteStep::TempCreated, name_);
    return 0;
  }

  int fd() const { return fd_; }

  int commit(struct stat* written = nullptr, const std::function<bool()>& still_wanted = {}) {
    if (int e = sync_to_device(fd_)) return e;
    step_done(WriteStep::TempSynced, name_);
    if (written && ::fstat(fd_, written) != 0) return errno;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return errno;
    if (still_wanted && !still_wanted()) return kWriteCalledOff;
    if (::renameat(folder_.fd(), temp_.c_str(), folder_.fd(), name_.c_str()) != 0) return errno;
    created_ = false;
    folder_.sync();
    step_done(WriteStep::Renamed, name_);
    return 0;
  }

  ~TempSibling() {
    if (fd_ >= 0) ::close(fd_);
    if (created_) ::unlinkat(folder_.fd(), temp_.c_str(), 0);
  }

 private:
  const Folder& folder_;
  std::string name_;
  std::string temp_;
  int fd_ = -1;
  bool created_ = false;
};

}  // namespace

std::string temp_sibling_name(std::string_view name) { return "." + std::string(name) + temp_suffix(); }

std::string temp_sibling_path(std::string_view target) {
  auto name = file_name(target);
  if (!name) return join_path(target, "." + temp_suffix());
  return join_path(parent_path(target).value_or(""), temp_sibling_name(*name));
}

std::optional<pid_t> temp_sibling_owner(std::string_view name) {
  size_t marker = name.rfind(kTempMarker);
  if (!name.starts_with('.') || marker == std::string_view::npos || marker == 0) return std::nullopt;
  std::string_view numbers = name.substr(marker + kTempMarker.size());
  size_t dash = numbers.find('-');
  if (dash == std::string_view::npos || !all_digits(numbers.substr(0, dash)) || !all_digits(numbers.substr(dash + 1)))
    return std::nullopt;
  pid_t pid = 0;
  auto [end, error] = std::from_chars(numbers.data(), numbers.data() + dash, pid);
  if (error != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

void set_write_step_observer(std::function<void(WriteStep, const std::string& name)> observer) {
  step_observer() = std::move(observer);
}

int atomic_write_at(const Folder& folder, const std::string& name, std::string_view contents,
                    std::optional<mode_t> mode, struct stat* written, const std::function<bool()>& still_wanted) {
  TempSibling temp(folder);
  if (int e = temp.create(name, mode)) return e;
  if (int e = write_all(temp.fd(), contents)) return e;
  step_done(WriteStep::TempWritten, name);
  return temp.commit(written, still_wanted);
}

int atomic_write(const std::string& target, std::string_view contents, std::optional<mode_t> mode,
                 LinkAtTarget link, struct stat* written, const std::function<bool()>& still_wanted) {
  Folder folder;
  std::string name;
  if (int e = open_target(target, link, folder, name)) return e;
  return atomic_write_at(folder, name, contents, mode, written, still_wanted);
}

int atomic_copy_from_at(int source_fd, const Folder& folder, const std::string& name) {
  TempSibling temp(folder);
  if (int e = temp.create(name, std::nullopt)) return e;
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

int atomic_copy_from(int source_fd, const std::string& target) {
  Folder folder;
  std::string name;
  if (int e = open_target(target, LinkAtTarget::WriteThrough, folder, name)) return e;
  return atomic_copy_from_at(source_fd, folder, name);
}

int atomic_copy(const std::string& source, const std::string& target) {
  int fd;
  if (int e = open_regular_file(source, fd)) return e;
  FdGuard guard(fd);
  return atomic_copy_from(fd, target);
}

}  // namespace quillnest::vault
