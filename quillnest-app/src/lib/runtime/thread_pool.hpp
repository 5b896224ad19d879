// Worker threads for the asynchronous commands.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace quillnest::runtime {

// A fixed set of detached threads taking tasks first in, first out. With one
// thread it is a serial queue: tasks run one at a time in submission order.
// Pools live for the whole run and are never destroyed (threads are never joined).
class ThreadPool {
 public:
  ThreadPool(std::size_t threads, const char* name);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::function<void()> task);

 private:
  void worker();

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

// The pools of one run: the async runtime's workers, the blocking pool, and
// the one queue of the document commands (batches never overtake each other).
struct Runtime {
  ThreadPool async;
  ThreadPool blocking;
  ThreadPool documents;

  Runtime();
};

}  // namespace quillnest::runtime
