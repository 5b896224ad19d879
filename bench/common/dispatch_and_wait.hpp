// One request through the dispatcher, waiting for its answer, for the
// benchmarks that measure commands end to end.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "app.hpp"
#include "ipc/dispatcher.hpp"
#include "json/json.hpp"

namespace quillnest::bench {

inline ipc::Answer dispatch_and_wait(App& app, const std::string& command, const std::string& args_json) {
  std::mutex lock;
  std::condition_variable done;
  std::optional<ipc::Answer> answer;
  ipc::Request request{command, json::parse(args_json), ipc::Responder([&](ipc::Answer a) {
                         std::lock_guard guard(lock);
                         answer = std::move(a);
                         done.notify_all();
                       })};
  ipc::dispatch_command(app, request);
  std::unique_lock guard(lock);
  done.wait(guard, [&] { return answer.has_value(); });
  return *answer;
}

}  // namespace quillnest::bench
