/*
 * Derives an export's file name from the note path and creates the file under the first free name.
 */
#include "vault/export/export_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "vault/paths.hpp"

namespace quillnest::vault {

namespace {

std::string candidate_name(std::string_view stem, unsigned long n) {
  std::string name(stem);
  if (n > 1) name += "-" + std::to_string(n);
  return name + ".html";
}

}  // namespace

std::string export_stem(std::string_view note_path) {
  std::optional<std::string_view> name = file_name(note_path);
  if (!name) return std::string(kFallbackStem);
  return std::string(split_extension(*name).stem);
}

ExportFile create_export_file(const Folder& folder, std::string_view stem) {
  for (unsigned long n = 1;; ++n) {
    std::string name = candidate_name(stem, n);
    // O_EXCL makes the test for a free name and the creation one step, so two exports running at
    // once can't get the same file.
    int fd = ::openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return {fd, folder.child(name), name, 0};
    // Only a taken name moves on; other errors would recur with each number and loop without end.
    if (errno != EEXIST) return {-1, folder.child(name), name, errno};
  }
}

}  // namespace quillnest::vault
