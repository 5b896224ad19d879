// The memory of one HTML parse. The parser allocates and frees a small
// block for nearly every character run, token and node; here blocks are
// carved from large chunks, a freed block waits for the next one of its
// size, and the whole tree goes back at once, chunk by chunk, instead of
// node by node.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillnest::convert {

class ParseArena {
 public:
  ParseArena() = default;
  ~ParseArena() { release(); }
  ParseArena(const ParseArena&) = delete;
  ParseArena& operator=(const ParseArena&) = delete;

  // Eight-byte aligned (the parser's structures hold pointers and
  // integers only); nullptr when the system has no memory left.
  void* allocate(size_t size);
  // A block of this arena, or nullptr.
  void deallocate(void* ptr);
  // The sizes asked for of the blocks allocated and not freed.
  std::uint64_t live_bytes() const { return live_bytes_; }
  // Frees every block at once.
  void release();

 private:
  struct Chunk;
  struct Large;
  // Blocks up to kSmall bytes, their size word included, come in steps of
  // 16 bytes; larger ones up to kLarge in powers of two; larger still each
  // get memory of their own.
  static constexpr size_t kSmall = 512;
  static constexpr size_t kLarge = size_t{1} << 18;
  static constexpr size_t kClasses = kSmall / 16 + 9;

  static size_t class_of(size_t block);
  static size_t block_size(size_t size_class);
  void* carve(size_t block);
  void* allocate_large(size_t size);

  std::array<void*, kClasses> free_{};  // freed blocks of each size, linked through their first word
  Chunk* chunks_ = nullptr;
  char* next_ = nullptr;  // the unused rest of the newest chunk
  char* end_ = nullptr;
  size_t chunk_bytes_ = 0;
  Large* large_ = nullptr;  // doubly linked
  std::uint64_t live_bytes_ = 0;
};

}  // namespace quillnest::convert
