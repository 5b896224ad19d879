// Space for texts in flight, handed out from memory shared with another
// process. Pages are only backed once written; beyond `resident` bytes they
// are handed back to the system whenever nothing is in flight, so a rare huge
// text does not stay resident.
#pragma once

#include <cstddef>
#include <optional>

#include "ring_space.hpp"

namespace quillnest::desktop {

// Memory of `size` bytes that neither side can resize (a file shrunk under a
// mapping would crash the process that maps it); -1 with errno set when the
// system gives none.
int sealed_memory(const char* name, std::size_t size);

class SharedSpace {
 public:
  // `base` maps `fd` writable, `capacity` bytes long.
  SharedSpace(int fd, char* base, std::size_t capacity, std::size_t resident)
      : fd_(fd), base_(base), resident_(resident), space_(capacity) {}

  // An offset with `size` bytes to write after it, or none when they do not
  // fit beside what is still in flight.
  std::optional<std::size_t> take(std::size_t size);
  void give_back(std::size_t offset);

  int fd() const { return fd_; }
  char* base() const { return base_; }
  std::size_t capacity() const { return space_.capacity(); }

 private:
  int fd_;
  char* base_;
  std::size_t resident_;
  RingSpace space_;
  std::size_t touched_ = 0;  // bytes written since the memory was last trimmed
};

}  // namespace quillnest::desktop
