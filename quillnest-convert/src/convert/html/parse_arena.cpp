#include "convert/html/parse_arena.hpp"

#include <algorithm>
#include <cstdlib>

namespace quillnest::convert {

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

char* ParseArena::new_chunk(size_t bytes) {
  chunk_bytes_ = std::max(std::clamp(chunk_bytes_ * 2, kFirstChunk, kLastChunk), sizeof(Chunk) + bytes);
  auto* chunk = static_cast<Chunk*>(std::malloc(chunk_bytes_));
  if (!chunk) return nullptr;
  chunk->next = chunks_;
  chunks_ = chunk;
  char* block = reinterpret_cast<char*>(chunk + 1);
  next_ = block + bytes;
  end_ = reinterpret_cast<char*>(chunk) + chunk_bytes_;
  return block;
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

void ParseArena::free_large(void* ptr) {
  Large* large = static_cast<Large*>(ptr) - 1;
  if (large->prev) large->prev->next = large->next;
  else large_ = large->next;
  if (large->next) large->next->prev = large->prev;
  std::free(large);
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
