#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/thread_pool.hpp"

namespace quillnest::runtime {
namespace {

TEST(ParallelFor, CallsEachIndexOnceWithOrWithoutHelpers) {
  static ThreadPool* pool = new ThreadPool(3, "qn-test");  // pools are never destroyed
  for (const Spread& spread : {Spread{}, Spread{pool, 3}, Spread{pool, 50}}) {
    for (std::size_t count : {0u, 1u, 2u, 1000u}) {
      std::vector<std::atomic<int>> calls(count);
      parallel_for(spread, count, [&](std::size_t i) { ++calls[i]; });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << i << " of " << count;
    }
  }
}

TEST(ParallelFor, RethrowsAFailureAfterEveryCallHasReturned) {
  static ThreadPool* pool = new ThreadPool(3, "qn-test");
  std::atomic<int> returned{0};
  EXPECT_THROW(parallel_for({pool, 3}, 200,
                            [&](std::size_t i) {
                              if (i == 5) throw std::runtime_error("boom");
                              std::this_thread::yield();
                              ++returned;
                            }),
               std::runtime_error);
  EXPECT_EQ(returned.load(), 199);
}

// Helpers that cannot start (the pool is busy) leave the caller to do it all.
TEST(ParallelFor, ABusyPoolOnlyMeansFewerHands) {
  static ThreadPool* pool = new ThreadPool(1, "qn-test");
  static std::atomic<bool> release{false};
  pool->submit([] {
    while (!release) std::this_thread::yield();
  });
  std::vector<std::thread::id> by(100);
  parallel_for({pool, 4}, by.size(), [&](std::size_t i) { by[i] = std::this_thread::get_id(); });
  for (const std::thread::id& id : by) EXPECT_EQ(id, std::this_thread::get_id());
  release = true;
}

}  // namespace
}  // namespace quillnest::runtime
