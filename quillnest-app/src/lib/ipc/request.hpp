// One IPC request and its answer slot.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "json/json.hpp"

namespace quillnest::ipc {

// A command's failure: `what()` is the text the page receives.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Answer {
  bool ok;
  std::string body;  // JSON text when ok, else the error text
};

// Answers a request exactly once, from any thread. Later calls are ignored.
class Responder {
 public:
  using Deliver = std::function<void(Answer)>;
  explicit Responder(Deliver deliver) : state_(std::make_shared<State>(std::move(deliver))) {}

  void resolve(std::string json_text) { deliver({true, std::move(json_text)}); }
  void reject(std::string text) { deliver({false, std::move(text)}); }

 private:
  struct State {
    explicit State(Deliver d) : deliver(std::move(d)) {}
    Deliver deliver;
    std::atomic<bool> answered{false};
  };
  void deliver(Answer a) {
    if (state_->answered.exchange(true)) return;
    state_->deliver(std::move(a));
  }
  std::shared_ptr<State> state_;
};

// Arguments whose text no string here can hold (a lone surrogate escape):
// each key with the JSON reader's reason. A command that reads one is
// refused with the invalid-args text; one it does not use is ignored.
using UndecodableArgs = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string command;
  // The argument object; empty when the page sent raw bytes.
  std::optional<json::Value> args;
  Responder responder;
  // Label of the window whose page sent it, and whether that page is of the
  // application's own origin.
  std::string window_label = "main";
  bool local_origin = true;
  UndecodableArgs undecodable_args = {};
};

}  // namespace quillnest::ipc
