// The AI requests in flight, so that byok_cancel can stop them. A request
// sends its pieces through `deliver`, which holds the same lock as `cancel`:
// once byok_cancel has answered, no further piece of a cancelled request can
// reach the page.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "net/http.hpp"

namespace quillnest::ai {

class RunningRequest {
 public:
  net::Transfer& transfer() { return transfer_; }
  bool cancelled();
  // Runs `send` unless the request has been cancelled.
  void deliver(const std::function<void()>& send);
  void cancel();

 private:
  std::mutex lock_;
  bool cancelled_ = false;
  net::Transfer transfer_;
};

// The process-wide list. A request cancelled before it registered (sent
// just before byok_cancel but not yet started by its worker) runs on; the
// page has stopped reading it by then.
class RunningRequests {
 public:
  std::shared_ptr<RunningRequest> start();
  void finish(const std::shared_ptr<RunningRequest>& request);
  void cancel_all();

 private:
  std::mutex lock_;
  std::vector<std::shared_ptr<RunningRequest>> running_;
};

RunningRequests& running_requests();

}  // namespace quillnest::ai
