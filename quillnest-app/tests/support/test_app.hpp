// An application without a window: requests go through the real router and
// dispatcher; events and answers are recorded in the order the page would get them.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app.hpp"
#include "ipc/dispatcher.hpp"

namespace quillnest::testing {

struct Delivery {
  enum Kind { Event, Answer } kind;
  std::string name;  // event name, or the command answered
  bool ok;           // answers only
  std::string body;  // event payload JSON, answer JSON or error text
};

class RecordingHost : public ipc::Host {
 public:
  void emit(std::string_view event, std::string payload_json) override;
  void post_to_main(std::function<void()> task) override { task(); }

  void record(Delivery d);
  std::vector<Delivery> deliveries();
  std::vector<Delivery> events();
  void clear();
  // Waits until `count` answers have been recorded.
  void wait_for_answers(size_t count);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Delivery> log_;
  size_t answers_ = 0;
};

// Built-ins of a headless run: only the app group.
class HeadlessBuiltins : public ipc::BuiltinCommands {
 public:
  bool run(App& app, ipc::Request& request) override;
};

class TestApp {
 public:
  TestApp();
  // Sends a request as the main window's page would and waits for its answer.
  ipc::Answer invoke(const std::string& command, const std::string& args_json = "{}",
                     const std::string& window = "main", bool local_origin = true);
  // Sends without waiting; answers arrive in host().deliveries().
  void send(const std::string& command, const std::string& args_json);

  RecordingHost& host() { return host_; }
  App& app() { return app_; }

 private:
  void handle(const std::string& command, const std::string& args_json, ipc::Request request);

  RecordingHost host_;
  HeadlessBuiltins builtins_;
  App app_;
};

}  // namespace quillnest::testing
