#include "support/test_app.hpp"

#include "ipc/app_builtins.hpp"
#include "ipc/envelope.hpp"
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

// The request as the page's bridge makes it: the envelope read as the
// desktop reads it, or raw bytes for "<bytes>"; a message it refuses is
// answered with its text.
void TestApp::handle(const std::string& command, const std::string& args_json, ipc::Request request) {
  if (args_json != "<bytes>") {
    try {
      ipc::Envelope envelope = ipc::parse_envelope("{\"cmd\":" + json::quote(command) + ",\"args\":" + args_json + "}");
      request.args = std::move(envelope.args);
      request.undecodable_args = std::move(envelope.undecodable);
    } catch (const ipc::CommandError& e) {
      request.responder.reject(e.what());
      return;
    }
  }
  ipc::handle_request(app_, builtins_, std::move(request));
}

void TestApp::send(const std::string& command, const std::string& args_json) {
  ipc::Request request{command, std::nullopt, ipc::Responder([this, command](ipc::Answer a) {
                         host_.record({Delivery::Answer, command, a.ok, std::move(a.body)});
                       })};
  handle(command, args_json, std::move(request));
}

ipc::Answer TestApp::invoke(const std::string& command, const std::string& args_json, const std::string& window,
                            bool local_origin) {
  struct Slot {
    std::mutex lock;
    std::condition_variable done;
    std::optional<ipc::Answer> answer;
  };
  auto slot = std::make_shared<Slot>();
  ipc::Request request{command, std::nullopt, ipc::Responder([slot](ipc::Answer a) {
                         {
                           std::lock_guard guard(slot->lock);
                           slot->answer = std::move(a);
                         }
                         slot->done.notify_all();
                       }),
                       window, local_origin};
  handle(command, args_json, std::move(request));
  std::unique_lock guard(slot->lock);
  slot->done.wait(guard, [&] { return slot->answer.has_value(); });
  return *slot->answer;
}

}  // namespace quillnest::testing
