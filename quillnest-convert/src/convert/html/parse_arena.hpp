// The memory of one HTML parse. The parser allocates and frees a small
// block for nearly every character run, token and node; here blocks are
// carved from large chunks, a freed block waits for the next one of its
// size, and the whole tree goes back at once, chunk by chunk, instead of
// node by node.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace quillnest::convert {

class ParseArena {
 public:
  ParseArena() = default;
  ~ParseArena() { release(); }
  ParseArena(const ParseArena&) = delete;
  ParseArena& operator=(const ParseArena&) = delete;

  // Eight-byte aligned (the parser's structures hold pointers and
  // integers only); nullptr when the system has no memory left.
  void* allocate(size_t size) {
    if (size > kLarge - kWord) return allocate_large(size);
    size_t size_class = class_of(size + kWord);
    char* block = static_cast<char*>(free_[size_class]);
    if (block) {
      std::memcpy(&free_[size_class], block, sizeof(void*));
    } else if (static_cast<size_t>(end_ - next_) >= block_size(size_class)) {
      block = std::exchange(next_, next_ + block_size(size_class));
    } else if (!(block = new_chunk(block_size(size_class)))) {
      return nullptr;
    }
    std::memcpy(block, &size, kWord);
    live_bytes_ += size;
    return block + kWord;
  }
  // A block of this arena, or nullptr.
  void deallocate(void* ptr) {
    if (!ptr) return;
    char* block = static_cast<char*>(ptr) - kWord;
    size_t size;
    std::memcpy(&size, block, kWord);
    live_bytes_ -= size;
    if (size > kLarge - kWord) return free_large(ptr);
    size_t size_class = class_of(size + kWord);
    std::memcpy(block, &free_[size_class], sizeof(void*));
    free_[size_class] = block;
  }
  // The sizes asked for of the blocks allocated and not freed.
  std::uint64_t live_bytes() const { return live_bytes_; }
  // Frees every block at once.
  void release();

 private:
  struct Chunk;
  struct Large;
  // Every block begins with the size asked for, the word before the
  // pointer handed out; a freed block's first word links it to the next
  // free one of its size.
  static constexpr size_t kWord = sizeof(size_t);
  // Blocks up to kSmall bytes, their size word included, come in steps of
  // 16 bytes; larger ones up to kLarge in powers of two; larger still each
  // get memory of their own.
  static constexpr size_t kSmall = 512;
  static constexpr size_t kLarge = size_t{1} << 18;
  static constexpr size_t kClasses = kSmall / 16 + 9;

  static constexpr size_t class_of(size_t block) {
    if (block <= kSmall) return (block + 15) / 16 - 1;
    return kSmall / 16 + static_cast<size_t>(std::bit_width(block - 1)) - 10;
  }
  static constexpr size_t block_size(size_t size_class) {
    if (size_class < kSmall / 16) return (size_class + 1) * 16;
    return size_t{1} << (size_class - kSmall / 16 + 10);
  }
  // A block of `bytes` from a new chunk, the rest of which serves the
  // next blocks.
  char* new_chunk(size_t bytes);
  void* allocate_large(size_t size);
  void free_large(void* ptr);

  std::array<void*, kClasses> free_{};
  Chunk* chunks_ = nullptr;
  char* next_ = nullptr;  // the unused rest of the newest chunk
  char* end_ = nullptr;
  size_t chunk_bytes_ = 0;
  Large* large_ = nullptr;  // doubly linked
  std::uint64_t live_bytes_ = 0;
};

}  // namespace quillnest::convert
