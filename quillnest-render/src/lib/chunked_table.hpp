#pragma once
// An append-only table whose elements never move: one thread appends (under
// its owner's lock) while others read the elements already published to
// them. Chunks double in size, so a small table stays small.

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <stdexcept>

namespace quillnest::render {

template <typename T>
class ChunkedTable {
 public:
  ChunkedTable() = default;
  ChunkedTable(const ChunkedTable&) = delete;
  ChunkedTable& operator=(const ChunkedTable&) = delete;
  ~ChunkedTable() {
    for (auto& chunk : chunks_)
      delete[] chunk.load(std::memory_order_relaxed);
  }

  T& operator[](std::size_t index) const {
    const Place at = place(index);
    return chunks_[at.chunk].load(std::memory_order_acquire)[at.offset];
  }

  // A new default element's index. Throws std::runtime_error when full.
  std::size_t add() {
    const std::size_t index = size_.load(std::memory_order_relaxed);
    const Place at = place(index);
    if (at.chunk >= kChunks)
      throw std::runtime_error("grammar has too many rules");
    if (at.offset == 0)
      chunks_[at.chunk].store(new T[kFirstChunk << at.chunk], std::memory_order_release);
    size_.store(index + 1, std::memory_order_release);
    return index;
  }

  std::size_t size() const { return size_.load(std::memory_order_acquire); }

 private:
  static constexpr std::size_t kFirstChunk = 64;
  static constexpr std::size_t kChunks = 24;

  struct Place {
    std::size_t chunk;
    std::size_t offset;
  };
  // Chunk i holds kFirstChunk << i elements, after the kFirstChunk * (2^i - 1) before it.
  static Place place(std::size_t index) {
    const std::size_t chunk = static_cast<std::size_t>(std::bit_width(index / kFirstChunk + 1)) - 1;
    return {chunk, index - kFirstChunk * ((std::size_t{1} << chunk) - 1)};
  }

  std::array<std::atomic<T*>, kChunks> chunks_{};
  std::atomic<std::size_t> size_{0};
};

}  // namespace quillnest::render
