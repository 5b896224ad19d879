#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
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

// The process's threads that carry `name`.
int threads_named(const std::string& name) {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    n += comm == name;
  }
  return n;
}

// A thread starts when a task finds none free, up to the pool's size: a
// program start that has not asked for work yet has made no threads.
TEST(ThreadPool, StartsAThreadWhenATaskFindsNoneFreeUpToItsSize) {
  static ThreadPool* pool = new ThreadPool(3, "qn-lazy");
  EXPECT_EQ(threads_named("qn-lazy"), 0);
  std::atomic<int> running{0}, done{0};
  std::atomic<bool> release{false};
  for (int i = 0; i < 5; ++i)
    pool->submit([&] {
      ++running;
      while (!release) std::this_thread::yield();
      ++done;
    });
  // Three run side by side, which needs three threads; the other two wait for one.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       running < 3 && std::chrono::steady_clock::now() < until;)
    std::this_thread::yield();
  EXPECT_EQ(running.load(), 3);
  EXPECT_EQ(threads_named("qn-lazy"), 3);
  release = true;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       done < 5 && std::chrono::steady_clock::now() < until;)
    std::this_thread::yield();
  EXPECT_EQ(done.load(), 5);
  // Free threads take the next tasks: none is added.
  for (int i = 0; i < 3; ++i) pool->submit([&] { ++done; });
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       done < 8 && std::chrono::steady_clock::now() < until;)
    std::this_thread::yield();
  EXPECT_EQ(done.load(), 8);
  EXPECT_EQ(threads_named("qn-lazy"), 3);
}

// A thread with no task for its keep-alive leaves, its thread-local caches
// freed as it goes; the next task starts a thread again.
TEST(ThreadPool, AThreadWithNoTaskForItsKeepAliveLeavesAndTheNextTaskStartsOne) {
  static ThreadPool* pool = new ThreadPool(2, "qn-leaves", 0, std::chrono::milliseconds(50));
  static std::atomic<int> caches_freed{0};
  struct Cache {
    bool made = false;
    ~Cache() {
      if (made) ++caches_freed;
    }
  };
  std::atomic<int> done{0};
  auto task = [&] {
    thread_local Cache cache;
    cache.made = true;
    ++done;
  };
  const auto until = [](auto condition) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !condition() && std::chrono::steady_clock::now() < end;)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  pool->submit(task);
  until([&] { return done == 1 && caches_freed == 1; });
  EXPECT_EQ(caches_freed.load(), 1);
  until([] { return threads_named("qn-leaves") == 0; });
  EXPECT_EQ(threads_named("qn-leaves"), 0);
  pool->submit(task);
  until([&] { return done == 2; });
  EXPECT_EQ(done.load(), 2);
  until([] { return caches_freed == 2; });
  EXPECT_EQ(caches_freed.load(), 2);
}

}  // namespace
}  // namespace quillnest::runtime
