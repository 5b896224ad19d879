#include "convert/html/parse_arena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace quillnest::convert {
namespace {

// Sizes on both sides of each kind of block: the steps of 16 bytes, the
// powers of two, the ones with memory of their own.
const size_t kSizes[] = {0, 1, 7, 8, 9, 24, 100, 503, 504, 505, 1000, 4096, 262136, 262137, 1 << 20};

TEST(ParseArena, BlocksHoldTheirBytesApartAndCountWhatWasAskedFor) {
  ParseArena arena;
  std::vector<unsigned char*> blocks;
  std::uint64_t asked = 0;
  for (int round = 0; round < 3; ++round)
    for (size_t size : kSizes) {
      auto* block = static_cast<unsigned char*>(arena.allocate(size));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u) << size;
      std::memset(block, static_cast<int>(blocks.size() & 0xff), size);
      blocks.push_back(block);
      asked += size;
    }
  EXPECT_EQ(arena.live_bytes(), asked);
  for (size_t i = 0; i < blocks.size(); ++i) {
    size_t size = kSizes[i % std::size(kSizes)];
    for (size_t at = 0; at < size; ++at) ASSERT_EQ(blocks[i][at], i & 0xff) << "block " << i << " of " << size;
  }
  for (size_t i = 0; i < blocks.size(); ++i) arena.deallocate(blocks[i]);
  arena.deallocate(nullptr);
  EXPECT_EQ(arena.live_bytes(), 0u);
}

TEST(ParseArena, AFreedBlockServesTheNextOfItsSize) {
  ParseArena arena;
  for (size_t size : {size_t{24}, size_t{3000}}) {
    void* first = arena.allocate(size);
    arena.deallocate(first);
    EXPECT_EQ(arena.allocate(size - 1), first) << size;
  }
}

TEST(ParseArena, ReleaseFreesEverythingAndTheArenaServesAgain) {
  ParseArena arena;
  for (size_t size : kSizes) arena.allocate(size);
  arena.release();
  EXPECT_EQ(arena.live_bytes(), 0u);
  void* again = arena.allocate(64);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(arena.live_bytes(), 64u);
}

}  // namespace
}  // namespace quillnest::convert
