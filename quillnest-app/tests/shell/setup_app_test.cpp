/*
 * Runs the application's setup hook in a private home folder and checks what it leaves behind: the
 * log file, the agent store, the capture switch and the order of its callbacks. The fixture's
 * start method captures standard error around one call of the hook and replaces the thread starter
 * with one that only notes the switch's state. Tests prepare files and variables before calling
 * start, then read the log file or the app's state. The hook may run several times in one test,
 * and the logger it installs is global.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>
#include <thread>

#include "log/log.hpp"
#include "shell/setup_app.hpp"
#include "shell/sandbox.hpp"
#include "support/test_app.hpp"

namespace quillnest::shell {
namespace {

using quillnest::testing::Sandbox;
using quillnest::testing::TestApp;

// With regex_match this accepts a text that is exactly one uncoloured start line; with
// regex_search it finds that line and leaves later records in the suffix.
const std::regex kStartLine(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ INFO  quillnest_app_lib\] quillnest 启动\n)");

class SetupApp : public ::testing::Test {
 protected:
  // The logger outlives the fixture, so it is replaced by one that discards its text. This body
  // runs before the members are destroyed, while the sandbox folder still exists.
  ~SetupApp() override { log::install(log::Filter{}, false, [](std::string_view) {}); }

  bool capture_on() { return app.app().state.capture_switch.on(); }

  std::filesystem::path log_file() const { return sandbox.local_app_dir() / "logs/quillnest.log"; }
  std::filesystem::path agent_file() const { return sandbox.local_app_dir() / "agent.json"; }

  // Runs the hook and returns what it wrote to standard error. The threads
  // it starts are only counted: this app does not outlive the test.
  std::string start(const DesktopSetup& desktop = {}) {
    ::testing::internal::CaptureStderr();
    // The function handed over is dropped without being run; the entry records whether capture was
    // already on when the hook asked for the thread.
    setup_app(app.app(), desktop, [this](std::function<void()>) { started.push_back(capture_on() ? "thread:on" : "thread:off"); });
    return ::testing::internal::GetCapturedStderr();
  }

  std::vector<std::string> started;
  // Declared before the app, so the variables already point into the temporary folder when the app
  // is built and still do while it is destroyed.
  Sandbox sandbox;
  TestApp app;
};

TEST_F(SetupApp, EveryStartEmptiesTheLogBeforeItsFirstLine) {
  Sandbox::write(log_file(), "an earlier run\n");
  EXPECT_EQ(start(), "");
  EXPECT_TRUE(std::regex_match(Sandbox::read(log_file()), kStartLine)) << Sandbox::read(log_file());
  start();
  EXPECT_TRUE(std::regex_match(Sandbox::read(log_file()), kStartLine)) << Sandbox::read(log_file());
}

TEST_F(SetupApp, RecordsAreAppendedEvenAfterTheFileIsCutShort) {
  start();
  // A writer that kept its own offset would continue at the old position and leave a gap; one in
  // append mode goes to the current end, now 0.
  ASSERT_EQ(::truncate(log_file().c_str(), 0), 0);
  log::warn(log::kAppTarget, "after");
  std::string text = Sandbox::read(log_file());
  EXPECT_TRUE(text.starts_with("[")) << text;  // no hole of zero bytes before the record
  EXPECT_TRUE(text.ends_with(" WARN  quillnest_app_lib] after\n")) << text;
}

TEST_F(SetupApp, FilterAndStyleVariablesShapeTheFile) {
  sandbox.set("QUILLNEST_LOG", "quillnest_app_lib=warn");
  start();
  // The start line is an INFO record, so a threshold of warn for its target keeps it out.
  EXPECT_EQ(Sandbox::read(log_file()), "");

  sandbox.set("QUILLNEST_LOG", "debug,quillnest_app_lib=shout");
  sandbox.set("QUILLNEST_LOG_STYLE", "always");
  // Only the faulty part of the list is dropped. The plain "debug" stays in force, which is why
  // both the INFO start line and the DEBUG record below reach the file.
  EXPECT_EQ(start(), "warning: invalid logging spec 'quillnest_app_lib=shout', ignoring it\n");
  log::debug(log::kVaultTarget, "d");
  std::string text = Sandbox::read(log_file());
  EXPECT_NE(text.find("\x1b[32mINFO \x1b[0m quillnest_app_lib\x1b[2m]\x1b[0m quillnest 启动\n"), std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("\x1b[34mDEBUG\x1b[0m quillnest_app_lib::vault\x1b[2m]\x1b[0m d\n")) << text;
}

TEST_F(SetupApp, WithoutALogFolderItFallsBackToStandardErrorWithErrorsOnly) {
  // A plain file with the folder's name makes it impossible to create the log folder or anything
  // in it.
  Sandbox::write(sandbox.local_app_dir() / "logs", "a file where the folder should be");
  std::string err = start();
  // The start line is missing here because the fallback passes errors only when no filter is set.
  EXPECT_EQ(err, "");
  ::testing::internal::CaptureStderr();
  log::warn(log::kAppTarget, "quiet");
  log::error(log::kAppTarget, "loud");
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.ends_with(" ERROR quillnest_app_lib] loud\n")) << err;
  EXPECT_EQ(err.find("quiet"), std::string::npos);

  // An explicit filter also governs the fallback, so the INFO start line now appears on standard
  // error.
  sandbox.set("QUILLNEST_LOG", "info");
  EXPECT_TRUE(std::regex_match(start(), kStartLine));
}

TEST_F(SetupApp, LoadsTheAgentStoreAndStartsTheCaptureThreadBetweenTheMenuAndTheListeners) {
  Sandbox::write(agent_file(), R"({"enabled":true,"offsets":{"/h/a.jsonl":12},"legacy":["/h/b.jsonl"]})");
  start({[&] { started.push_back(capture_on() ? "menu:on" : "menu:off"); },
         [&](import::ImportSender) { started.push_back(capture_on() ? "listeners:on" : "listeners:off"); }});
  // The switch takes its value from the stored "enabled" after the menu is built and before the
  // thread is requested, so the thread sees it on from the beginning.
  EXPECT_EQ(started, (std::vector<std::string>{"menu:off", "thread:on", "listeners:on"}));
  const agent::AgentStore& store = app.app().state.agent_store->store;
  EXPECT_TRUE(store.enabled);
  EXPECT_EQ(store.offsets.at("/h/a.jsonl"), 12u);
  EXPECT_EQ(store.legacy, std::vector<std::string>{"/h/b.jsonl"});
  EXPECT_TRUE(std::regex_match(Sandbox::read(log_file()), kStartLine));
}

TEST_F(SetupApp, AnUnusableAgentStoreFallsBackToTheDefault) {
  struct Case {
    std::optional<std::string> content;  // none: no file
    bool as_folder;
    std::string warning;                 // empty: no warning line
  };
  // A missing file, bytes that are not UTF-8 and a folder at the path give the default silently;
  // only text that fails to parse is worth a warning. For "{" the input ends after one byte, hence
  // column 1.
  const Case cases[] = {
      {std::nullopt, false, ""},
      {"\xff{}", false, ""},
      {std::nullopt, true, ""},
      {"{", false, "agent.json 解析失败，回退默认: EOF while parsing an object at line 1 column 1"},
      {R"({"enabled":true})", false, "agent.json 解析失败，回退默认: missing field `offsets`"},
  };
  for (const Case& c : cases) {
    // The previous case may have left a file or a folder here, and remove_all handles both as well
    // as nothing.
    std::filesystem::remove_all(agent_file());
    if (c.content) Sandbox::write(agent_file(), *c.content);
    if (c.as_folder) std::filesystem::create_directories(agent_file());
    // Both values start as true, so finding them false proves that the hook reset them and did not
    // merely leave them alone.
    app.app().state.agent_store->store.enabled = true;
    app.app().state.capture_switch.set(true);
    start();
    EXPECT_FALSE(capture_on());
    EXPECT_FALSE(app.app().state.agent_store->store.enabled);
    std::string text = Sandbox::read(log_file());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, kStartLine));
    std::string rest = m.suffix();
    if (c.warning.empty()) {
      EXPECT_EQ(rest, "");
    } else {
      EXPECT_TRUE(rest.ends_with(" WARN  quillnest_app_lib::agent] " + c.warning + "\n")) << rest;
      EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1);
    }
    if (c.content) {
      EXPECT_EQ(Sandbox::read(agent_file()), *c.content);  // never rewritten
    }
  }
}

TEST_F(SetupApp, TheImportWorkerRunsBeforeTheDropListenerHoldsTheQueue) {
  std::optional<import::ImportSender> listener;
  // The import is sent from inside the listener callback, and its completion event is expected
  // although send returns false. Moving the sender into the outer variable keeps it alive after
  // the callback returns.
  start({{}, [&](import::ImportSender sender) {
           EXPECT_FALSE(sender.send({import::ImportKind::Documents, {}}));
           listener.emplace(std::move(sender));
         }});
  auto done = [&] { return !app.host().events().empty(); };
  // The event comes from another thread, so the test polls for it, sleeping up to 500 times 10 ms,
  // about five seconds, before giving up.
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(done());
  EXPECT_EQ(app.host().events()[0].name, "quillnest://import-done");
  EXPECT_EQ(app.host().events()[0].body, R"({"opened":[],"archived":[],"failed":[]})");
}

TEST_F(SetupApp, AMenuFailureStopsTheHookWithItsError) {
  bool listeners = false;
  Sandbox::write(agent_file(), R"({"enabled":true,"offsets":{}})");
  try {
    // The exception leaves start before it can end its capture of standard error. The handler must
    // do that, because the test framework allows only one such capture at a time.
    start({[] { throw std::runtime_error("menu item failed"); }, [&](import::ImportSender) { listeners = true; }});
    ADD_FAILURE() << "the hook succeeded";
  } catch (const std::runtime_error& e) {
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(setup_failure_text(e.what()),
              "Failed to setup app: error encountered during setup hook: menu item failed");
  }
  EXPECT_FALSE(listeners);
  // The stored file says enabled, yet capture stays off: the hook stopped at the menu, before
  // applying that value or asking for the thread.
  EXPECT_FALSE(capture_on());
  EXPECT_TRUE(started.empty());
}

}  // namespace
}  // namespace quillnest::shell
