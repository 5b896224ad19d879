// A folder held open. The calls made relative to it (openat, mkdirat,
// renameat2, unlinkat) reach the folder that was opened and checked, whatever
// links along its path are changed afterwards.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quillnest::vault {

class Folder {
 public:
  Folder() = default;
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // Opens the folder `path`, following links. 0 or the system's error.
  [[nodiscard]] static int open(const std::string& path, Folder& out);
  // Opens the sub-folder `name` (a link there is followed); with `create` a
  // missing one is made first.
  [[nodiscard]] int open_child(std::string_view name, bool create, Folder& out) const;

  int fd() const { return fd_; }
  // The folder as the caller named it: for answers, messages and store keys.
  const std::string& path() const { return path_; }
  // Where the opened folder really is: absolute, without links.
  const std::string& real_path() const { return real_; }
  std::string child(std::string_view name) const;
  bool same_as(const Folder& other) const { return dev_ == other.dev_ && ino_ == other.ino_; }

  // Flushes the folder's entries to the device, so that a rename into it
  // survives a power loss. Best effort: it follows a change that has already
  // taken effect and cannot be undone, so its error is not reported.
  void sync() const;

 private:
  int adopt(int fd, std::string path, const std::string& real_hint);

  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::string path_;
  std::string real_;
};

}  // namespace quillnest::vault
