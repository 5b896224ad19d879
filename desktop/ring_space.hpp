// Space in a fixed buffer for texts that are in flight to the page, handed
// out in order and given back in any order. Texts land at the start of the
// buffer whenever it is empty, so a steady run of deliveries keeps touching
// the same pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace quillnest::desktop {

class RingSpace {
 public:
  explicit RingSpace(std::size_t capacity) : capacity_(capacity) {}

  // An offset with `size` free bytes after it, or none when they do not fit
  // beside what is still in flight.
  std::optional<std::size_t> take(std::size_t size);
  // Gives back the space taken at `offset`.
  void give_back(std::size_t offset);

  bool empty() const { return taken_.empty(); }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Taken {
    std::size_t offset;
    std::size_t size;
    bool returned;
  };
  std::size_t capacity_;
  std::deque<Taken> taken_;  // oldest first; the space between them is free
};

}  // namespace quillnest::desktop
