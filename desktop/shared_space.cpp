#include "shared_space.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quillnest::desktop {

int sealed_memory(const char* name, std::size_t size) {
  int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::optional<std::size_t> SharedSpace::take(std::size_t size) {
  std::optional<std::size_t> at = space_.take(size);
  if (at) touched_ = std::max(touched_, *at + size);
  return at;
}

void SharedSpace::give_back(std::size_t offset) {
  space_.give_back(offset);
  if (space_.empty() && touched_ > resident_) {
    fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(resident_),
              static_cast<off_t>(touched_ - resident_));
    touched_ = resident_;
  }
}

}  // namespace quillnest::desktop
