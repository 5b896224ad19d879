#include "documents/disk_stamp.hpp"

#include <functional>

#include "vault/file_io.hpp"

namespace quillnest::documents {

namespace {

// FAT keeps modification times to two seconds.
constexpr std::time_t kCoarseTimeSeconds = 2;

std::uint64_t content_hash(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

}  // namespace

DiskStamp stamp_file(const struct stat& st, std::string_view bytes, std::time_t now) {
  DiskStamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, std::nullopt};
  if (st.st_mtim.tv_nsec == 0 && now - st.st_mtim.tv_sec <= kCoarseTimeSeconds) stamp.content_hash = content_hash(bytes);
  return stamp;
}

bool unchanged_since(const DiskStamp& stamp, const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return true;
  if (st.st_dev != stamp.device || st.st_ino != stamp.inode || st.st_size != stamp.size ||
      st.st_mtim.tv_sec != stamp.modified.tv_sec || st.st_mtim.tv_nsec != stamp.modified.tv_nsec)
    return false;
  if (!stamp.content_hash) return true;
  int fd;
  if (vault::open_regular_file(path, fd) != 0) return true;
  vault::FdGuard guard(fd);
  std::string bytes;
  if (vault::read_all(fd, bytes) != 0) return true;
  return content_hash(bytes) == *stamp.content_hash;
}

}  // namespace quillnest::documents
