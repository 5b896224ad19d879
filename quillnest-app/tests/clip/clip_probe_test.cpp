#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>

#include "clip/clip_probe.hpp"
#include "clip/clip_request.hpp"
#include "clip/clip_url_guard.hpp"
#include "support/test_app.hpp"

namespace quillnest::clip {
namespace {

using namespace std::chrono_literals;

struct WindowRecord {
  ProbeWindowSpec spec;
  std::vector<std::string> scripts;
  bool destroyed = false;
};

class FakeWindow : public ProbeWindow {
 public:
  explicit FakeWindow(std::shared_ptr<WindowRecord> record) : record_(std::move(record)) {}
  void evaluate(const std::string& script) override { record_->scripts.push_back(script); }
  void destroy() override { record_->destroyed = true; }

 private:
  std::shared_ptr<WindowRecord> record_;
};

// Windows that load nothing, a clock that moves only when told, and timers
// that run when the clock passes them.
class FakeWindows : public ProbeWindows {
 public:
  std::unique_ptr<ProbeWindow> open(const ProbeWindowSpec& spec) override {
    if (fail_next) {
      fail_next = false;
      throw std::runtime_error("display gone");
    }
    windows.push_back(std::make_shared<WindowRecord>(WindowRecord{spec, {}, false}));
    if (during_open) std::exchange(during_open, nullptr)();
    return std::make_unique<FakeWindow>(windows.back());
  }
  ProbeClock::time_point now() override { return clock; }
  void run_at(ProbeClock::time_point at, std::function<void()> task) override { timers.emplace(at, std::move(task)); }

  void advance(ProbeClock::duration by) {
    clock += by;
    while (!timers.empty() && timers.begin()->first <= clock) {
      auto task = std::move(timers.begin()->second);
      timers.erase(timers.begin());
      task();
    }
  }
  void load(size_t i, PageLoad event) {
    FakeWindow handle(windows.at(i));
    windows.at(i)->spec.on_page_load(event, handle);
  }

  bool fail_next = false;
  std::function<void()> during_open;
  ProbeClock::time_point clock{};
  std::multimap<ProbeClock::time_point, std::function<void()>> timers;
  std::vector<std::shared_ptr<WindowRecord>> windows;
};

// A name resolves to a public address, so that no look-up leaves the test.
url::Url public_guard(std::string_view text) {
  return check_clip_url(text, [](const std::string&) { return std::vector<IpAddress>{{93, 184, 216, 34}}; });
}

class ClipProbeTest : public ::testing::Test {
 protected:
  ClipProbeTest() {
    services.pending = &pending;
    services.windows = &windows;
    services.on_event_loop = [](std::function<void()> task) { task(); };
    services.on_worker = [](std::function<void()> task) { task(); };
    services.guard = public_guard;
  }

  // Starts a probe; its answer lands in answers[url].
  void probe(const std::string& url) {
    start_clip_probe(services, url, ipc::Responder([this, url](ipc::Answer a) { answers.emplace(url, a); }));
  }
  std::string key_of(size_t window) {
    std::lock_guard guard(pending.lock);
    for (auto& [key, slot] : pending.slots)
      if (slot.window_label == windows.windows.at(window)->spec.label) return key;
    return "";
  }
  // The page of `window` posts `text` as the script would.
  void post(size_t window, const std::string& text, const std::string& from_label = "") {
    handle_clip_request(pending, "clip://localhost/" + key_of(window) + "?" + encode_url_safe(text),
                        from_label.empty() ? windows.windows.at(window)->spec.label : from_label);
  }
  static std::string encode_url_safe(const std::string& bytes) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char c : bytes) {
      bits = (bits << 8) | c;
      count += 8;
      while (count >= 6) out += a[(bits >> (count -= 6)) & 63];
    }
    if (count) out += a[(bits << (6 - count)) & 63];
    return out;
  }

  // Declared so that probes still running at the end find all of these.
  std::map<std::string, ipc::Answer> answers;
  FakeWindows windows;
  PendingClips pending;
  ProbeServices services;
};

TEST_F(ClipProbeTest, IdsLabelsAndTheWindowSettings) {
  EXPECT_THROW(probe("http://127.0.0.1/"), ClipUrlError);
  EXPECT_TRUE(windows.windows.empty());
  EXPECT_TRUE(pending.slots.empty());

  probe("HTTP://Example.COM");
  ASSERT_EQ(windows.windows.size(), 1u);
  const ProbeWindowSpec& spec = windows.windows[0]->spec;
  EXPECT_EQ(spec.label, "clip-probe-c0");  // the refusal drew no id
  EXPECT_EQ(spec.title, "clip-probe");
  EXPECT_EQ(spec.url, "http://example.com/");
  EXPECT_TRUE(std::regex_match(key_of(0), std::regex("c0-[0-9a-f]{32}")));

  windows.fail_next = true;
  probe("http://example.com/broken");
  EXPECT_FALSE(answers.at("http://example.com/broken").ok);
  EXPECT_EQ(answers.at("http://example.com/broken").body, "创建渲染窗口失败: display gone");
  probe("http://example.com/next");
  EXPECT_EQ(windows.windows.back()->spec.label, "clip-probe-c2");  // the failed build used up c1
  EXPECT_EQ(pending.slots.size(), 2u);
  EXPECT_NE(key_of(0).substr(3), key_of(1).substr(3));
}

TEST_F(ClipProbeTest, EvaluatesOnceAfterTheFirstFinishedLoadAndAnswersThePostedText) {
  probe("https://example.com/a");
  windows.load(0, PageLoad::Started);
  EXPECT_TRUE(windows.windows[0]->scripts.empty());
  windows.advance(5s);
  windows.load(0, PageLoad::Finished);
  windows.load(0, PageLoad::Finished);
  windows.load(0, PageLoad::Started);
  windows.load(0, PageLoad::Finished);
  ASSERT_EQ(windows.windows[0]->scripts.size(), 1u);
  const std::string& script = windows.windows[0]->scripts[0];
  EXPECT_NE(script.find("\"" + key_of(0) + "\""), std::string::npos);
  // The script's own fallback comes well before the deadline: 15 s left, less its margin.
  EXPECT_NE(script.find("const waitMs = 12500;"), std::string::npos);

  post(0, "{\"title\":\"页\"}");
  ASSERT_EQ(answers.count("https://example.com/a"), 1u);
  EXPECT_TRUE(answers.at("https://example.com/a").ok);
  EXPECT_EQ(answers.at("https://example.com/a").body, "\"{\\\"title\\\":\\\"页\\\"}\"");
  EXPECT_TRUE(windows.windows[0]->destroyed);
  EXPECT_TRUE(pending.slots.empty());
  EXPECT_EQ(pending.running.load(), 0u);
  windows.advance(30s);  // the deadline finds the probe over
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(ClipProbeTest, TwoProbesEachGetTheirOwnPageWhicheverFinishesFirst) {
  probe("http://one.example.com/");
  probe("http://two.example.com/");
  ASSERT_EQ(windows.windows.size(), 2u);
  EXPECT_EQ(windows.windows[1]->spec.label, "clip-probe-c1");
  // The first page names the second's slot: refused, the slot stays.
  post(1, "forged", windows.windows[0]->spec.label);
  EXPECT_TRUE(answers.empty());
  post(1, "two");
  post(0, "one");
  EXPECT_EQ(answers.at("http://two.example.com/").body, "\"two\"");
  EXPECT_EQ(answers.at("http://one.example.com/").body, "\"one\"");
}

TEST_F(ClipProbeTest, DeadlineEdges) {
  windows.advance(1h);
  probe("http://slow.example.com/");
  windows.advance(20s - 1ms);
  EXPECT_TRUE(answers.empty());
  windows.advance(1ms);
  ASSERT_EQ(answers.count("http://slow.example.com/"), 1u);
  EXPECT_FALSE(answers.at("http://slow.example.com/").ok);
  EXPECT_EQ(answers.at("http://slow.example.com/").body, "抽取超时：页面可能需登录或反爬拦截");
  EXPECT_TRUE(windows.windows[0]->destroyed);
  EXPECT_TRUE(pending.slots.empty());

  // A text that arrives in the instant of the deadline wins.
  probe("http://just.example.com/");
  windows.advance(20s - 1ms);
  windows.clock += 1ms;
  post(1, "in time");
  windows.advance(0s);
  EXPECT_EQ(answers.at("http://just.example.com/").body, "\"in time\"");

  // A page that never finishes loading gets no script.
  EXPECT_TRUE(windows.windows[0]->scripts.empty());
}

TEST_F(ClipProbeTest, ATextPostedWhileTheWindowIsBuiltIsAnswered) {
  windows.during_open = [this] {
    std::string key = pending.slots.begin()->first;
    handle_clip_request(pending, "clip://localhost/" + key + "?ZWFybHk", "clip-probe-c0");
  };
  probe("http://early.example.com/");
  EXPECT_EQ(answers.at("http://early.example.com/").body, "\"early\"");
  EXPECT_TRUE(windows.windows[0]->destroyed);
  EXPECT_TRUE(windows.timers.empty());
}

TEST_F(ClipProbeTest, ADiscardedSlotEndsTheProbe) {
  probe("http://gone.example.com/");
  std::optional<ClipSlot> taken;
  {
    std::lock_guard guard(pending.lock);
    taken.emplace(std::move(pending.slots.begin()->second));
    pending.slots.clear();
  }
  taken.reset();
  EXPECT_EQ(answers.at("http://gone.example.com/").body, "抽取通道异常");
  EXPECT_TRUE(windows.windows[0]->destroyed);
}

TEST_F(ClipProbeTest, AtMostFourProbesRunAtOnce) {
  for (int i = 0; i < 4; ++i) probe("http://p" + std::to_string(i) + ".example.com/");
  try {
    probe("http://p4.example.com/");
    ADD_FAILURE() << "a fifth probe started";
  } catch (const ipc::CommandError& e) {
    EXPECT_STREQ(e.what(), "同时进行的网页抽取过多，请稍后再试");
  }
  EXPECT_EQ(windows.windows.size(), 4u);
  post(2, "done");
  probe("http://p5.example.com/");
  EXPECT_EQ(windows.windows.back()->spec.label, "clip-probe-c4");  // the refusal drew no id
}

TEST_F(ClipProbeTest, EveryNavigationOfTheWindowPassesTheGuard) {
  probe("http://example.com/");
  auto& navigate = windows.windows[0]->spec.on_navigation;
  const std::pair<const char*, bool> cases[] = {
      {"http://example.com/next", true},
      {"https://cdn.example.com/frame", true},
      {"clip://localhost/c0-00?e30", true},
      {"about:blank", true},
      {"http://127.0.0.1:8080/", false},
      {"http://localhost./admin", false},
      {"http://[::ffff:10.0.0.1]/", false},
      {"file:///etc/passwd", false},
      {"app://localhost/index.html", false},
      {"data:text/html,x", false},
  };
  for (auto [uri, allowed] : cases) {
    std::optional<bool> decided;
    navigate(uri, [&](bool ok) { decided = ok; });
    ASSERT_TRUE(decided.has_value()) << uri;
    EXPECT_EQ(*decided, allowed) << uri;
  }
}

// Through the dispatcher, as the page would call it; without a desktop no window can be built.
TEST(ClipProbeCommand, ArgumentsGuardAndWindowFailure) {
  testing::TestApp t;
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "invalid args `url` for command `link_clip_probe`: command link_clip_probe missing required key url"},
      {"{\"url\":null}", "invalid args `url` for command `link_clip_probe`: invalid type: null, expected a string"},
      {"{\"url\":5}", "invalid args `url` for command `link_clip_probe`: invalid type: integer `5`, expected a string"},
      {"{\"url\":\"ftp://example.com/\"}", "仅支持 http/https 公开链接"},
      {"{\"url\":\"http://[::ffff:127.0.0.1]/\"}", "私有/内网地址被拒绝"},
      {"{\"url\":\"http://93.184.216.34/\"}", "创建渲染窗口失败: no window system"},
  };
  for (auto [args, text] : cases) {
    ipc::Answer a = t.invoke("link_clip_probe", args);
    EXPECT_FALSE(a.ok) << args;
    EXPECT_EQ(a.body, text) << args;
  }
  EXPECT_TRUE(t.app().state.pending_clips.slots.empty());
  EXPECT_EQ(t.app().state.pending_clips.clip_probe_seq.load(), 1u);
}

}  // namespace
}  // namespace quillnest::clip
