#include "ai/running_requests.hpp"

#include <algorithm>

namespace quillnest::ai {

bool RunningRequest::cancelled() {
  std::lock_guard guard(lock_);
  return cancelled_;
}

void RunningRequest::deliver(const std::function<void()>& send) {
  std::lock_guard guard(lock_);
  if (!cancelled_) send();
}

void RunningRequest::cancel() {
  {
    std::lock_guard guard(lock_);
    cancelled_ = true;
  }
  transfer_.cancel();
}

std::shared_ptr<RunningRequest> RunningRequests::start() {
  auto request = std::make_shared<RunningRequest>();
  std::lock_guard guard(lock_);
  running_.push_back(request);
  return request;
}

void RunningRequests::finish(const std::shared_ptr<RunningRequest>& request) {
  std::lock_guard guard(lock_);
  running_.erase(std::remove(running_.begin(), running_.end(), request), running_.end());
}

void RunningRequests::cancel_all() {
  std::vector<std::shared_ptr<RunningRequest>> running;
  {
    std::lock_guard guard(lock_);
    running = running_;
  }
  for (auto& request : running) request->cancel();
}

RunningRequests& running_requests() {
  static RunningRequests* requests = new RunningRequests();  // used by workers until the end
  return *requests;
}

}  // namespace quillnest::ai
