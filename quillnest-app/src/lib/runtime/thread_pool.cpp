#include "runtime/thread_pool.hpp"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

namespace quillnest::runtime {

namespace {

// Made first on each pool thread, so destroyed last as it leaves: by then the
// thread's own caches (the highlighter keeps its search sets per thread) are
// freed, and their pages go back to the system instead of staying in the
// thread's heap.
struct HeapReturnOnExit {
  ~HeapReturnOnExit() { malloc_trim(0); }
};

}  // namespace

ThreadPool::ThreadPool(std::size_t threads, const char* name, int nice, std::chrono::milliseconds keep_alive)
    : max_threads_(threads), name_(name), nice_(nice), keep_alive_(keep_alive) {}

void ThreadPool::submit(std::function<void()> task) {
  bool start = false;
  {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
    // A free thread takes one queued task; a task beyond them gets a thread of its own.
    if (tasks_.size() > free_ && started_ < max_threads_) {
      start = true;
      ++started_;
      ++free_;
    }
  }
  if (start) start_thread();
  ready_.notify_one();
}

void ThreadPool::start_thread() {
  try {
    std::thread t([this] {
      thread_local const HeapReturnOnExit heap_return;
      (void)heap_return;
      // On Linux the niceness of a thread is its own.
      if (nice_ != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice_);
      worker();
    });
    pthread_setname_np(t.native_handle(), name_);
    t.detach();
  } catch (const std::system_error&) {
    std::lock_guard guard(lock_);
    --started_;
    --free_;
    // The threads there are take the task; without any, nothing would.
    if (started_ == 0) throw;
  }
}

void ThreadPool::worker() {
  std::unique_lock guard(lock_);
  for (;;) {
    if (!ready_.wait_for(guard, keep_alive_, [this] { return !tasks_.empty(); })) {
      --started_;
      --free_;
      return;
    }
    --free_;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    guard.unlock();
    task();  // tasks catch their own errors: an answer is always given
    task = nullptr;  // what it holds goes before the thread waits again
    guard.lock();
    ++free_;
  }
}

namespace {

std::size_t cores() { return std::max(2u, std::thread::hardware_concurrency()); }

// Shared by the caller and its helpers; a helper that starts after the job is
// over holds it alive and touches nothing else.
struct ParallelJob {
  const std::function<void(std::size_t)>* work;  // valid until `finished` reaches `count`
  std::size_t count;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable all_done;
  std::size_t finished = 0;
  std::exception_ptr failure;

  void take_part() {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      std::exception_ptr failed;
      try {
        (*work)(i);
      } catch (...) {
        failed = std::current_exception();
      }
      std::lock_guard guard(lock);
      if (failed && !failure) failure = failed;
      if (++finished == count) all_done.notify_all();
    }
  }
};

}  // namespace

void parallel_for(const Spread& spread, std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  auto job = std::make_shared<ParallelJob>();
  job->work = &work;
  job->count = count;
  const std::size_t helpers = spread.pool ? std::min(spread.helpers, count - 1) : 0;
  for (std::size_t h = 0; h < helpers; ++h) spread.pool->submit([job] { job->take_part(); });
  job->take_part();
  std::unique_lock guard(job->lock);
  job->all_done.wait(guard, [&] { return job->finished == count; });
  if (job->failure) std::rethrow_exception(job->failure);
}

Runtime::Runtime()
    : async(cores(), "qn-async"),
      blocking(cores() * 2, "qn-blocking"),
      documents(1, "qn-documents"),
      background(2, "qn-background", 10),
      spread{&blocking, cores() - 1},
      background_spread{&background, 1} {}

}  // namespace quillnest::runtime
