/*
 * Exercises the open_external command from its JSON arguments to the launcher, with a fake
 * launcher standing in for the desktop's. Links are refused with a reason or handed over in the
 * URL parser's normalised form. The launcher may be called from another thread after the command
 * has answered, so the tests wait on a condition variable rather than look at once. One fake is
 * shared by the tests and is reset and registered anew for each.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "json/json.hpp"
#include "log/log.hpp"
#include "platform/launcher.hpp"
#include "support/test_app.hpp"

namespace quillnest::shell {
namespace {

using namespace std::chrono_literals;
using quillnest::testing::TestApp;

// Records the links it is asked to open; answers `error` for each.
class FakeLauncher : public platform::Launcher {
 public:
  std::string open_uri(const std::string& uri) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(uri);
    changed_.notify_all();
    return error_;
  }
  bool show_items(const std::vector<std::string>&) override { return false; }
  std::string open_file_with(const std::string&, const std::string&) override { return "unused"; }

  // Forgets earlier links and sets the answer for later calls; an empty string stands for success.
  void reset(std::string error) {
    std::lock_guard lock(mutex_);
    opened_.clear();
    error_ = std::move(error);
  }
  // The links opened once `count` have arrived, in any order.
  std::vector<std::string> wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before sleeping, so links that came early are not missed. After ten
    // seconds whatever has arrived is returned, and the caller's comparison fails instead of
    // hanging.
    changed_.wait_for(lock, 10s, [&] { return opened_.size() >= count; });
    std::vector<std::string> out = opened_;
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> opened_;
  std::string error_;
};

// Outlives every detached opener thread.
FakeLauncher& fake() {
  // Allocated once and never deleted, so no static destructor can pull it from under a thread that
  // is still running.
  static FakeLauncher* launcher = new FakeLauncher();
  return *launcher;
}

class OpenExternal : public ::testing::Test {
 protected:
  // The `app` member is already built when this body runs, and the destructor's body unregisters
  // the fake before `app` is destroyed.
  OpenExternal() {
    fake().reset("");
    platform::set_launcher(&fake());
  }
  ~OpenExternal() override { platform::set_launcher(nullptr); }

  // The raw link is quoted as JSON, so control characters and quotes in a test case reach the
  // command intact.
  ipc::Answer open(const std::string& raw) { return app.invoke("open_external", "{\"raw\":" + json::quote(raw) + "}"); }

  TestApp app;
};

TEST_F(OpenExternal, RefusesWhatIsNotAWebLinkWithTheReason) {
  struct Case {
    std::string raw;
    std::string error;
  };
  const Case cases[] = {
      {"mailto:someone@example.com", "仅允许打开 http/https 链接"},
      {"file:///etc/passwd", "仅允许打开 http/https 链接"},
      {"javascript:alert(1)", "仅允许打开 http/https 链接"},
      {"ftp://example.com/", "仅允许打开 http/https 链接"},
      {"example.com", "relative URL without a base"},
      {"", "relative URL without a base"},
      {"http://", "empty host"},
      {"https://example.com:99999/", "invalid port number"},
      {"http://[::1/", "invalid IPv6 address"},
      {"http://10.0.0.256/", "invalid IPv4 address"},
      {"http://xn--a.example/", "invalid international domain name"},
      {"http://a%25b.example/", "invalid domain character"},
      // International names take time that grows with the square of the
      // host's length: a link longer than 64 KiB is refused before parsing.
      {"https://" + std::string(1 << 20, 'a') + "\xe4\xbe\x8b.com/", "链接过长（超过 64 KiB）"},
      {"https://example.com/" + std::string(65536 - 19, 'a'), "链接过长（超过 64 KiB）"},
  };
  for (const Case& c : cases) {
    ipc::Answer a = open(c.raw);
    EXPECT_FALSE(a.ok) << c.raw;
    EXPECT_EQ(a.body, c.error) << c.raw;
  }
  EXPECT_EQ(app.invoke("open_external", "{}").body,
            "invalid args `raw` for command `open_external`: command open_external missing required key raw");
  EXPECT_EQ(app.invoke("open_external", "{\"raw\":1}").body,
            "invalid args `raw` for command `open_external`: invalid type: integer `1`, expected a string");
  // A count of zero is met at once, so this doesn't wait; it checks that no link has reached the
  // launcher by now.
  EXPECT_TRUE(fake().wait_for(0).empty());
}

// What was checked is what is opened: the parser's serialisation, in which
// blanks and controls are dropped or percent-encoded.
TEST_F(OpenExternal, OpensTheParsersSerialisationOfTheLink) {
  // The NUL case passes its length, 22, because a plain literal would end at the NUL. The last
  // link is exactly 65536 bytes long, the longest that is accepted.
  const std::pair<std::string, std::string> links[] = {
      {"HTTPS://Example.COM/Path", "https://example.com/Path"},
      {"http://例子.测试/路径?查询=1#片段",
       "http://xn--fsqu00a.xn--0zwm56d/%E8%B7%AF%E5%BE%84?%E6%9F%A5%E8%AF%A2=1#%E7%89%87%E6%AE%B5"},
      {"https://user:pw@example.com:8443/a/../b?q=%zz", "https://user:pw@example.com:8443/b?q=%zz"},
      {"http://127.1/", "http://127.0.0.1/"},
      {"https://example.com/a b", "https://example.com/a%20b"},
      {" https://exa\tmple.com/\n", "https://example.com/"},
      {"https://example.com/?q=a b#x y", "https://example.com/?q=a%20b#x%20y"},
      {"https://example.com/a^b", "https://example.com/a%5Eb"},
      {std::string("https://example.com/\0\x7f", 22), "https://example.com/%00%7F"},
      {"https://example.com/" + std::string(65536 - 20, 'a'), "https://example.com/" + std::string(65536 - 20, 'a')},
  };
  for (const auto& [raw, opened] : links) {
    ipc::Answer a = open(raw);
    EXPECT_TRUE(a.ok) << raw << ": " << a.body;
    EXPECT_EQ(a.body, "null");
  }
  std::vector<std::string> expected;
  for (const auto& [raw, opened] : links) expected.push_back(opened);
  // Links may arrive in any order and wait_for sorts them, so the expected list is sorted too.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(fake().wait_for(expected.size()), expected);
}

TEST_F(OpenExternal, ALauncherFailureIsOnlyLogged) {
  std::mutex lock;
  std::condition_variable logged;
  std::vector<std::string> lines;
  log::Filter filter;
  filter.set(std::nullopt, log::Level::Info);
  // The sink may run on another thread, so it takes the lock before it touches `lines`.
  log::install(std::move(filter), false, [&](std::string_view line) {
    std::lock_guard guard(lock);
    lines.emplace_back(line);
    logged.notify_all();
  });
  fake().reset("no browser");
  // The command still answers "null" though the launcher reports an error, so the failure has to
  // be looked for in the log.
  EXPECT_EQ(open("https://example.com/").body, "null");
  {
    std::unique_lock guard(lock);
    logged.wait_for(guard, 10s, [&] { return !lines.empty(); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(" WARN  quillnest_app_lib] 打开外链失败 https://example.com/: no browser\n"))
        << lines[0];
  }
  // The sink above refers to this test's locals, so one that drops its lines takes over before
  // they go out of scope.
  log::install(log::Filter{}, false, [](std::string_view) {});
  // The page gets no event about the failure either.
  EXPECT_TRUE(app.host().events().empty());
}

}  // namespace
}  // namespace quillnest::shell
