#include "runtime/thread_pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace quillnest::runtime {

ThreadPool::ThreadPool(std::size_t threads, const char* name) {
  for (std::size_t i = 0; i < threads; ++i) {
    std::thread t([this] { worker(); });
    pthread_setname_np(t.native_handle(), name);
    t.detach();
  }
}

void ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void ThreadPool::worker() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock guard(lock_);
      ready_.wait(guard, [this] { return !tasks_.empty(); });
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();  // tasks catch their own errors: an answer is always given
  }
}

namespace {
std::size_t cores() { return std::max(2u, std::thread::hardware_concurrency()); }
}  // namespace

Runtime::Runtime() : async(cores(), "qn-async"), blocking(cores() * 2, "qn-blocking"), documents(1, "qn-documents") {}

}  // namespace quillnest::runtime
