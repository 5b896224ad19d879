#include "convert/html/parse_arena.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quillnest::convert {

// Every block begins with the size asked for, the word before the pointer
// handed out; a freed block's first word links it to the next free one.
constexpr size_t kWord = sizeof(size_t);

struct ParseArena::Chunk {
  Chunk* next;
  size_t pad;  // the blocks after it start 16-byte aligned
};

struct ParseArena::Large {
  Large* prev;
  Large* next;
  size_t size;  // the size word, right before the memory handed out
};

// The first chunk suits a small page (an EPUB chapter); each next one is
// twice as large, up to a size that keeps the tail left unused small.
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLastChunk = size_t{4} << 20;

size_t ParseArena::class_of(size_t block) {
  if (block <= kSmall) return (block + 15) / 16 - 1;
  return kSmall / 16 + static_cast<size_t>(std::bit_width(block - 1)) - 10;
}

size_t ParseArena::block_size(size_t size_class) {
  if (size_class < kSmall / 16) return (size_class + 1) * 16;
  return size_t{1} << (size_class - kSmall / 16 + 10);
}

void* ParseArena::allocate(size_t size) {
  if (size > kLarge - kWord) return allocate_large(size);
  size_t size_class = class_of(size + kWord);
  void* block = free_[size_class];
  if (block) {
    std::memcpy(&free_[size_class], block, sizeof(void*));
  } else {
    block = carve(block_size(size_class));
    if (!block) return nullptr;
  }
  std::memcpy(block, &size, kWord);
  live_bytes_ += size;
  return static_cast<char*>(block) + kWord;
}

void* ParseArena::carve(size_t block) {
  if (static_cast<size_t>(end_ - next_) < block) {
    chunk_bytes_ = std::max(std::clamp(chunk_bytes_ * 2, kFirstChunk, kLastChunk), sizeof(Chunk) + block);
    auto* chunk = static_cast<Chunk*>(std::malloc(chunk_bytes_));
    if (!chunk) return nullptr;
    chunk->next = chunks_;
    chunks_ = chunk;
    next_ = reinterpret_cast<char*>(chunk + 1);
    end_ = reinterpret_cast<char*>(chunk) + chunk_bytes_;
  }
  void* out = next_;
  next_ += block;
  return out;
}

void* ParseArena::allocate_large(size_t size) {
  if (size > SIZE_MAX - sizeof(Large)) return nullptr;
  auto* large = static_cast<Large*>(std::malloc(sizeof(Large) + size));
  if (!large) return nullptr;
  large->prev = nullptr;
  large->next = large_;
  large->size = size;
  if (large_) large_->prev = large;
  large_ = large;
  live_bytes_ += size;
  return large + 1;
}

void ParseArena::deallocate(void* ptr) {
  if (!ptr) return;
  size_t size;
  std::memcpy(&size, static_cast<char*>(ptr) - kWord, kWord);
  live_bytes_ -= size;
  if (size > kLarge - kWord) {
    Large* large = static_cast<Large*>(ptr) - 1;
    if (large->prev) large->prev->next = large->next;
    else large_ = large->next;
    if (large->next) large->next->prev = large->prev;
    std::free(large);
    return;
  }
  size_t size_class = class_of(size + kWord);
  void* block = static_cast<char*>(ptr) - kWord;
  std::memcpy(block, &free_[size_class], sizeof(void*));
  free_[size_class] = block;
}

void ParseArena::release() {
  while (chunks_) std::free(std::exchange(chunks_, chunks_->next));
  while (large_) std::free(std::exchange(large_, large_->next));
  free_.fill(nullptr);
  next_ = end_ = nullptr;
  chunk_bytes_ = 0;
  live_bytes_ = 0;
}

}  // namespace quillnest::convert
