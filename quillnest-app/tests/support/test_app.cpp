#include "support/test_app.hpp"

#include "ipc/app_builtins.hpp"
#include "json/json.hpp"

namespace quillnest::testing {

void RecordingHost::emit(std::string_view event, std::string payload_json) {
  record({Delivery::Event, std::string(event), true, std::move(payload_json)});
}

void RecordingHost::record(Delivery d) {
  {
    std::lock_guard guard(lock_);
    if (d.kind == Delivery::Answer) ++answers_;
    log_.push_back(std::move(d));
  }
  changed_.notify_all();
}

std::vector<Delivery> RecordingHost::deliveries() {
  std::lock_guard guard(lock_);
  return log_;
}

std::vector<Delivery> RecordingHost::events() {
  std::lock_guard guard(lock_);
  std::vector<Delivery> out;
  for (const Delivery& d : log_)
    if (d.kind == Delivery::Event) out.push_back(d);
  return out;
}

void RecordingHost::clear() {
  std::lock_guard guard(lock_);
  log_.clear();
  answers_ = 0;
}

void RecordingHost::wait_for_answers(size_t count) {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [&] { return answers_ >= count; });
}

bool HeadlessBuiltins::run(App& app, ipc::Request& request) { return ipc::run_app_builtin(app, request); }

namespace {
runtime::Runtime& shared_runtime() {
  static runtime::Runtime* runtime = new runtime::Runtime();  // threads outlive every test
  return *runtime;
}
}  // namespace

TestApp::TestApp() : app_{AppState{}, host_, shared_runtime(), config::build_app_config()} {}

void TestApp::send(const std::string& command, const std::string& args_json) {
  ipc::Request request{command, json::parse(args_json),
                       ipc::Responder([this, command](ipc::Answer a) {
                         host_.record({Delivery::Answer, command, a.ok, std::move(a.body)});
                       })};
  ipc::handle_request(app_, builtins_, std::move(request));
}

ipc::Answer TestApp::invoke(const std::string& command, const std::string& args_json, const std::string& window,
                            bool local_origin) {
  struct Slot {
    std::mutex lock;
    std::condition_variable done;
    std::optional<ipc::Answer> answer;
  };
  auto slot = std::make_shared<Slot>();
  std::optional<json::Value> args;
  if (args_json != "<bytes>") args = json::parse(args_json);
  ipc::Request request{command, std::move(args), ipc::Responder([slot](ipc::Answer a) {
                         {
                           std::lock_guard guard(slot->lock);
                           slot->answer = std::move(a);
                         }
                         slot->done.notify_all();
                       }),
                       window, local_origin};
  ipc::handle_request(app_, builtins_, std::move(request));
  std::unique_lock guard(slot->lock);
  slot->done.wait(guard, [&] { return slot->answer.has_value(); });
  return *slot->answer;
}

}  // namespace quillnest::testing
