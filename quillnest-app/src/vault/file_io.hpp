// Small POSIX file operations. Each returns 0 or the system's error number.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quillnest::vault {

// Opens a regular file for reading without ever blocking on a FIFO or a
// device: opened non-blocking, then refused unless it is a regular file
// (EISDIR for a folder, EINVAL for anything else).
[[nodiscard]] int open_regular_file(const std::string& path, int& fd);
// Reads `fd` to its end into `out`.
[[nodiscard]] int read_all(int fd, std::string& out);
// Writes every byte, continuing partial and interrupted writes.
[[nodiscard]] int write_all(int fd, std::string_view bytes);

// Creates `path` and every missing parent with `mode` (less the umask); an
// existing folder (or a link to one) is fine, any other existing entry is
// EEXIST.
[[nodiscard]] int make_dirs(const std::string& path, mode_t mode = 0777);
// Something (even a dangling link) has this name; `name` relative to the
// folder `dir_fd` (AT_FDCWD for the working folder).
bool entry_exists(const std::string& path);
bool entry_exists_at(int dir_fd, const std::string& name);
// 0 for a regular file (following links), else the error of open_regular_file.
[[nodiscard]] int regular_file_status(const std::string& path);
bool is_folder(const std::string& path);        // following links

// Renames `from` in the folder `from_dir` to `to` in `to_dir` without ever
// replacing what exists there (EEXIST then). Where the kernel or file system
// lacks the no-replace rename, an existence check followed by a plain rename
// stands in.
[[nodiscard]] int rename_no_replace(int from_dir, const std::string& from, int to_dir, const std::string& to);
// Deletes `path`: a folder with everything below it (links are removed, never
// followed), anything else by unlinking. Stops at the first error.
[[nodiscard]] int remove_tree(const std::string& path);
// The same for the entry `name` of the folder `dir_fd`.
[[nodiscard]] int remove_tree_at(int dir_fd, const std::string& name);

// Closes `fd` on scope exit.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  ~FdGuard();

 private:
  int fd_;
};

}  // namespace quillnest::vault
