// Runs under dbus-run-session: the session bus is private to this program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "file_manager_stub.hpp"
#include "launcher_gio.hpp"
#include "support/test_app.hpp"
#include "vault/file_io.hpp"
#include "vault/file_uri.hpp"
#include "vault/workspace.hpp"

namespace quillnest::desktop {
namespace {

using testing::FileManagerStub;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The stub owns its name once constructed, and it records the URIs before it replies, so shown()
// is complete as soon as show_items() returns.
TEST(GioLauncher, ShowItemsReachesTheFileManager) {
  FileManagerStub stub;
  GioLauncher launcher;
  std::vector<std::string> uris{"file:///tmp/a%20b.md", "file:///tmp/%E7%AC%94"};
  EXPECT_TRUE(launcher.show_items(uris));
  EXPECT_EQ(stub.shown(), uris);
}

// No stub is alive in this test, so the call has to return false, and within a second rather than
// after a long wait.
TEST(GioLauncher, NoFileManagerIsAnAnswerAtOnce) {
  GioLauncher launcher;
  auto start = Clock::now();
  EXPECT_FALSE(launcher.show_items({"file:///tmp"}));
  EXPECT_LT(seconds_since(start), 1.0);
}

TEST(GioLauncher, ASilentFileManagerTimesOut) {
  FileManagerStub stub(/*silent=*/true);
  GioLauncher launcher;
  auto start = Clock::now();
  EXPECT_FALSE(launcher.show_items({"file:///tmp"}));
  double waited = seconds_since(start);
  // The lower bound proves that the call waited for an answer, with 0.1 s of slack; the upper one
  // leaves 2 s for a slow machine. A constant of 3000 would accept 2.9 up to 5 seconds.
  EXPECT_GE(waited, kShowItemsTimeoutMs / 1000.0 - 0.1);
  EXPECT_LT(waited, kShowItemsTimeoutMs / 1000.0 + 2.0);
}

// Through the dispatcher: the command reaches the stub with the item's URI.
class RevealThroughTheBus : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quillnest-reveal-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    // No desktop files: no handler exists for any type.
    ::setenv("XDG_DATA_DIRS", (dir + "/none").c_str(), 1);
    // The temporary stream closes at the end of the statement, so the note is written out before a
    // test body runs.
    std::ofstream(dir + "/note one.md") << "x";
    platform::set_launcher(&launcher);
  }
  void TearDown() override {
    // Unset first: the registered pointer refers to a member of this fixture and would dangle once
    // the fixture is destroyed.
    platform::set_launcher(nullptr);
    (void)vault::remove_tree(dir);
  }
  std::string dir;
  GioLauncher launcher;
};

TEST_F(RevealThroughTheBus, RevealShowsTheNote) {
  FileManagerStub stub;
  quillnest::testing::TestApp app;
  std::string note = dir + "/note one.md";
  ipc::Answer a = app.invoke("workspace_reveal", "{\"path\":\"" + note + "\"}");
  EXPECT_TRUE(a.ok) << a.body;
  EXPECT_EQ(stub.shown(), std::vector<std::string>{vault::file_uri(note)});
}

TEST_F(RevealThroughTheBus, WithoutAFileManagerTheFolderIsOpenedOrTheFailureNamed) {
  quillnest::testing::TestApp app;
  std::string note = dir + "/note one.md";
  ipc::Answer a = app.invoke("workspace_reveal", "{\"path\":\"" + note + "\"}");
  // No handler for folders is installed here, so opening the folder fails too.
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.body.starts_with("在访达中显示失败: " + note + ": ")) << a.body;
  // The prefix alone would also match a message that ends after the colon, so the body must be
  // longer, which means a reason follows.
  EXPECT_GT(a.body.size(), ("在访达中显示失败: " + note + ": ").size());
}

TEST_F(RevealThroughTheBus, AnAttachmentWithoutAPdfHandlerIsRefusedByName) {
  std::ofstream(dir + "/a.pdf") << "%PDF";
  vault::save_workspace_config(dir);
  quillnest::testing::TestApp app;
  ipc::Answer a = app.invoke("attachment_open", "{\"path\":\"" + dir + "/a.pdf\"}");
  EXPECT_FALSE(a.ok);
  // The whole message is compared, so the path and the content type both have to appear in it.
  EXPECT_EQ(a.body, "打开附件失败: " + dir + "/a.pdf: no application for application/pdf");
}

}  // namespace
}  // namespace quillnest::desktop
