// What this program last read from or wrote to a note's file, so that a save
// can tell that another program changed the file since.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace quillnest::documents {

struct DiskStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  // Kept only when the modification time cannot tell a later write from
  // ours: a time in whole seconds (a file system that keeps no finer one)
  // taken in the same second or two as the stamp.
  std::optional<std::uint64_t> content_hash;
};

// The stamp of a file with status `st` and contents `bytes`, taken at `now`.
DiskStamp stamp_file(const struct stat& st, std::string_view bytes, std::time_t now);

// Whether the file at `path` is still the one stamped. A status that differs
// answers no; the file is read only when the stamp keeps a hash and the
// status agrees. A missing file answers yes (a save writes it again), and so
// does one that cannot be examined (the save reports its own error).
bool unchanged_since(const DiskStamp& stamp, const std::string& path);

}  // namespace quillnest::documents
