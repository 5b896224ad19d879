// Worker threads for the asynchronous commands.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace quillnest::runtime {

// Up to `threads` detached threads taking tasks first in, first out; a
// thread is started when a task finds none free, so a pool costs the start
// of the program nothing, and a thread that finds no task for `keep_alive`
// leaves, so that a burst of work (a long note opened on every core) does not
// keep its threads' caches and stacks for the rest of the run. With one
// thread it is a serial queue: tasks run one at a time in submission order.
// Pools live for the whole run and are never destroyed (threads are never
// joined).
class ThreadPool {
 public:
  static constexpr std::chrono::milliseconds kKeepAlive{10000};

  // `nice`: the threads' scheduling niceness, above 0 for work that should
  // take only time nothing else wants.
  ThreadPool(std::size_t threads, const char* name, int nice = 0, std::chrono::milliseconds keep_alive = kKeepAlive);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Throws std::system_error when the pool has no thread and none can be started.
  void submit(std::function<void()> task);

 private:
  void start_thread();
  void worker();

  const std::size_t max_threads_;
  const char* const name_;
  const int nice_;
  const std::chrono::milliseconds keep_alive_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::size_t started_ = 0;
  // Threads not running a task, a thread being started among them.
  std::size_t free_ = 0;
};

// Threads one job may spread its independent parts over: the calling thread
// and up to `helpers` threads of `pool`. Without a pool the caller works alone.
struct Spread {
  ThreadPool* pool = nullptr;
  std::size_t helpers = 0;
};

// Calls work(0) … work(count - 1), each once, spread as `spread` allows, and
// returns when every call has returned. Helpers that start late find nothing
// left and leave at once, so a busy pool only means fewer hands. The first
// exception a call throws is rethrown here.
void parallel_for(const Spread& spread, std::size_t count, const std::function<void(std::size_t)>& work);

// The pools of one run: the async runtime's workers, the blocking pool, the
// one queue of the document commands (batches never overtake each other),
// and two threads of low priority for what can wait (code below a note's
// first screen), which must not slow the page or the commands.
struct Runtime {
  ThreadPool async;
  ThreadPool blocking;
  ThreadPool documents;
  ThreadPool background;
  // For the parallel parts of blocking work: the blocking pool, one helper
  // less than there are cores, since the caller works too.
  Spread spread;
  // For work on the background pool: its other thread.
  Spread background_spread;

  Runtime();
};

}  // namespace quillnest::runtime
