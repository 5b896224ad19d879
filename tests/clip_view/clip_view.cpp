// The clip probe in a real web view: fixture pages served on loopback are
// probed through the real windows and clip scheme, and the extracted pages
// are checked. Only this test lets the guard accept its own loopback server.
#include <gtk/gtk.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "clip/clip_probe.hpp"
#include "clip/clip_url_guard.hpp"
#include "clip_windows.hpp"
#include "desktop.hpp"
#include "fixture_server.hpp"
#include "json/json.hpp"
#include "outbox.hpp"
#include "runtime/thread_pool.hpp"

namespace clip_view {
namespace {

using namespace quillnest;
using Clock = std::chrono::steady_clock;

// Shorter than the program's, long enough for a web process to start on a
// busy machine.
constexpr auto kDeadline = std::chrono::milliseconds(12000);

std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html><html><head><meta charset=utf-8><title>" + title + "</title></head><body>" + body +
         "</body></html>";
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string images_page() {
  std::string imgs = "<img alt=none><img src=\"\" data-src=\"/lazy.png\">";
  for (int i = 0; i < 31; ++i) imgs += "<img src=\"/i" + std::to_string(i) + ".png\">";
  return page("图", "<article><p>" + repeat("图文并茂。", 50) + "</p>" + imgs + "</article>");
}

// The page looks for the bridge and for events, then reports what it found.
const char* kBridgePage =
    "<div id=r>waiting</div><script>"
    "window.__QUILLNEST__ = { _emit(name) { window.gotEvent = name; } };"
    "setTimeout(() => {"
    "  const h = window.webkit && window.webkit.messageHandlers;"
    "  const bridge = !!(h && h.quillnest);"
    "  document.getElementById('r').textContent = 'bridge=' + bridge + ' event=' + (window.gotEvent || 'none') + ' '"
    "    + 'x'.repeat(220);"
    "}, 300);</script>";

struct Outcome {
  bool done = false;
  ipc::Answer answer{false, ""};
  long ms = 0;
  json::Value page;  // the posted ClipPage, when the answer is one
};

struct Case {
  std::string path;
  std::function<std::string(const Outcome&)> check;  // empty when it holds
};

std::string field(const Outcome& o, const char* key) {
  const json::Value* v = o.page.find(key);
  if (!v) return "<none>";
  if (const std::string* s = v->as_string()) return *s;
  return json::to_string(*v);
}

std::string expect_ok(const Outcome& o) {
  if (!o.answer.ok) return "rejected: " + o.answer.body;
  if (!o.page.is_object()) return "not a page: " + o.answer.body.substr(0, 200);
  return "";
}

#define REQUIRE(cond, text) \
  if (!(cond)) return std::string(text) + " (" + o.answer.body.substr(0, 300) + ")"

std::vector<std::vector<Case>> batches() {
  std::vector<Case> first = {
      {"/article", [](const Outcome& o) {
         if (auto e = expect_ok(o); !e.empty()) return e;
         REQUIRE(field(o, "title") == "文章", "title");
         REQUIRE(field(o, "html").find("正文") != std::string::npos, "the article is the content");
         REQUIRE(field(o, "html").find("侧栏") == std::string::npos, "the longer side text is not");
         return std::string();
       }},
      {"/outer", [](const Outcome& o) {
         if (auto e = expect_ok(o); !e.empty()) return e;
         std::string html = field(o, "html");
         REQUIRE(html.find("id=\"a\"") != std::string::npos && html.find("id=\"b\"") != std::string::npos,
                 "the container of both is chosen");
         return std::string();
       }},
      {"/equal", [](const Outcome& o) {
         if (auto e = expect_ok(o); !e.empty()) return e;
         REQUIRE(field(o, "html") == repeat("甲", 250), "the earlier of two equal blocks");
         REQUIRE(field(o, "textLen") == "250", "textLen");
         return std::string();
       }},
      {"/images", [](const Outcome& o) {
         if (auto e = expect_ok(o); !e.empty()) return e;
         const json::Array* images = o.page.find("images") ? o.page.find("images")->as_array() : nullptr;
         REQUIRE(images && images->size() == 30, "30 images");
         REQUIRE(*(*images)[0].as_string() == "/lazy.png", "data-src stands in for an empty src");
         REQUIRE(*(*images)[1].as_string() == "/i0.png" && *(*images)[29].as_string() == "/i28.png",
                 "the first ones, as written");
         return std::string();
       }},
  };
  std::vector<Case> second = {
      {"/short200", [](const Outcome& o) {
         if (auto e = expect_ok(o); !e.empty()) return e;
         REQUIRE(field(o, "textLen") == "200", "textLen");
         REQUIRE(o.ms >= (kDeadline - std::chrono::milliseconds(3000)).count(), "200 characters wait for the fallback");
         return std::string();
       }},
      {"/short201", [](const Outcome& o) {
         if (auto e = expect_ok(o); !e.empty()) return e;
         REQUIRE(field(o, "textLen") == "201", "textLen");
         return std::string();
       }},
      {"/redirect", [](const Outcome& o) {
         REQUIRE(!o.answer.ok && o.answer.body == "抽取超时：页面可能需登录或反爬拦截", "the redirect is stopped");
         return std::string();
       }},
      {"/bridge", [](const Outcome& o) {
         if (auto e = expect_ok(o); !e.empty()) return e;
         REQUIRE(field(o, "html").find("bridge=false event=none") != std::string::npos, "no bridge and no event");
         return std::string();
       }},
  };
  return {first, second};
}

class Run {
 public:
  Run(FixtureServer& server, desktop::GtkProbeWindows& windows, desktop::Outbox& outbox,
      runtime::ThreadPool& workers)
      : server_(server), outbox_(outbox), batches_(batches()) {
    services_.pending = &pending_;
    services_.windows = &windows;
    services_.on_event_loop = [&outbox](std::function<void()> task) { outbox.post_to_main(std::move(task)); };
    services_.on_worker = [&workers](std::function<void()> task) { workers.submit(std::move(task)); };
    std::string own = "127.0.0.1:" + std::to_string(server.port());
    // The fixture server is the one loopback address that counts as public.
    services_.guard = [own](std::string_view text) {
      url::Url u = url::parse(text);
      if (u.scheme == "http" && u.host && *u.host + ":" + std::to_string(u.port.value_or(80)) == own) return u;
      return clip::check_clip_url(text);
    };
    services_.deadline = kDeadline;
  }
  PendingClips& pending() { return pending_; }

  void start_batch() {
    if (batch_ == batches_.size()) {
      gtk_main_quit();
      return;
    }
    outcomes_.assign(batches_[batch_].size(), Outcome{});
    started_ = Clock::now();
    for (size_t i = 0; i < batches_[batch_].size(); ++i) {
      std::string url = "http://127.0.0.1:" + std::to_string(server_.port()) + batches_[batch_][i].path;
      clip::start_clip_probe(services_, url, ipc::Responder([this, i](ipc::Answer a) {
                               outbox_.post_to_main([this, i, a] { finished(i, a); });
                             }));
    }
  }

  // Events go out all the while: a probe page must never see one.
  void emit_events() { outbox_.emit("quillnest://menu-action", "\"new-note\""); }

  int failures = 0;

 private:
  void finished(size_t i, const ipc::Answer& a) {
    Outcome& o = outcomes_[i];
    o.done = true;
    o.answer = a;
    o.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count();
    if (a.ok) {
      try {
        o.page = json::parse(*json::parse(a.body).as_string());
      } catch (const std::exception&) {
      }
    }
    const Case& c = batches_[batch_][i];
    std::string problem = c.check(o);
    std::printf("%s %s (%ld ms)%s%s\n", problem.empty() ? "ok  " : "FAIL", c.path.c_str(), o.ms,
                problem.empty() ? "" : ": ", problem.c_str());
    if (!problem.empty()) ++failures;
    for (const Outcome& other : outcomes_)
      if (!other.done) return;
    ++batch_;
    start_batch();
  }

  FixtureServer& server_;
  desktop::Outbox& outbox_;
  PendingClips pending_;
  clip::ProbeServices services_;
  std::vector<std::vector<Case>> batches_;
  size_t batch_ = 0;
  std::vector<Outcome> outcomes_;
  Clock::time_point started_;
};

std::map<std::string, FixtureResponse> fixture_pages(int port) {
  return {
      {"/article", {200, "", page("文章", "<div>" + repeat("侧栏的文字很长。", 80) + "</div><article><p>" +
                                            repeat("正文。", 80) + "</p></article>")}},
      {"/outer", {200, "", page("外", "<div id=\"outer\"><section id=\"a\">" + repeat("甲", 150) +
                                          "</section><p id=\"b\">" + repeat("乙", 150) + "</p></div><div>短</div>")}},
      {"/equal", {200, "", page("等", "<p>" + repeat("甲", 250) + "</p><p>" + repeat("乙", 250) + "</p>")}},
      {"/images", {200, "", images_page()}},
      {"/short200", {200, "", page("短", repeat("a", 200))}},
      {"/short201", {200, "", page("短", repeat("a", 201))}},
      // The same server under a local name, which the guard refuses.
      {"/redirect", {302, "http://localhost:" + std::to_string(port) + "/secret", ""}},
      {"/secret", {200, "", page("内", repeat("内网", 200))}},
      // Frames are navigations too: the guard stops this one.
      {"/bridge", {200, "", page("桥", kBridgePage + std::string("<iframe src=\"http://localhost:") +
                                          std::to_string(port) + "/secret\"></iframe>")}},
  };
}

}  // namespace
}  // namespace clip_view

// The only argument is the folder of the program's page extension, which
// every web process of the program loads, the probe's included.
int main(int argc, char** argv) {
  using namespace clip_view;
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <page extension folder>\n", argv[0]);
    return 2;
  }
  auto* server = new FixtureServer();
  server->start(fixture_pages(server->port()));

  WebKitWebContext* context = desktop::create_web_context(std::nullopt, argv[1], false);
  auto* windows = new desktop::GtkProbeWindows(context);
  auto* outbox = new desktop::Outbox(false);
  auto* workers = new runtime::ThreadPool(2, "clip-guard");
  auto* run = new Run(*server, *windows, *outbox, *workers);
  desktop::register_clip_scheme(context, &run->pending());

  g_timeout_add(200, +[](gpointer r) -> gboolean {
    static_cast<Run*>(r)->emit_events();
    return G_SOURCE_CONTINUE;
  }, run);
  g_timeout_add_seconds(90, +[](gpointer) -> gboolean {
    std::printf("FAIL the probes did not all end within 90 s\n");
    std::fflush(stdout);
    _exit(1);
  }, nullptr);
  run->start_batch();
  gtk_main();

  std::vector<std::string> asked = server->requested();
  bool secret_asked = std::find(asked.begin(), asked.end(), "/secret") != asked.end();
  if (secret_asked) {
    std::printf("FAIL a refused redirect or frame target was requested\n");
    ++run->failures;
  }
  std::printf("%d failed\n", run->failures);
  std::fflush(stdout);
  _exit(run->failures == 0 ? 0 : 1);
}
