// The clip probe in a real web view: fixture pages served on loopback are
// probed through the real windows, clip proxy, guard module and clip scheme,
// and the extracted pages are checked. Only this test lets the guard, the
// proxy and the module accept its own loopback server; names are looked up
// in a table of its own, so nothing leaves the machine, not even a look-up.
#include <gtk/gtk.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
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

// Every request the page makes to a private destination must fail without
// leaving; the page reports each failure to the fixture server and shows
// its text once all are reported. A refused redirect of a sub-resource gets
// no error event in the page, so the image behind /hop.png reports nothing.
std::string subresources_page(int port) {
  const std::string p = std::to_string(port);
  return "<article><p id=t>waiting</p></article><script>"
         "let reported = 0;"
         "function refused(name) {"
         "  const img = new Image();"
         "  img.onload = img.onerror = () => {"
         "    if (++reported === 8) document.getElementById('t').textContent = 'all refused ' + 'x'.repeat(220);"
         "  };"
         "  img.src = '/report-' + name;"
         "}"
         "fetch('http://10.0.0.2:" + p + "/api').catch(() => refused('fetch'));"
         "</script>"
         "<img src=\"/ok.png\"><img src=\"http://fixture.test:" + p + "/pinned.png\">"
         "<img src=\"http://10.0.0.1/lan.png\" onerror=\"refused('lan')\">"
         "<img src=\"http://169.254.169.254/latest/meta-data\" onerror=\"refused('meta')\">"
         "<img src=\"http://[::1]:" + p + "/v6.png\" onerror=\"refused('v6')\">"
         "<img src=\"http://localhost:" + p + "/local.png\" onerror=\"refused('local')\">"
         "<img src=\"http://127.0.0.2:" + p + "/other.png\" onerror=\"refused('other')\">"
         "<img src=\"http://private.test:" + p + "/name.png\" onerror=\"refused('name')\">"
         "<img src=\"/hop.png\">"
         "<img src=\"file:///etc/hostname\" onerror=\"refused('file')\">";
}

// Names of the test: one for the fixture server, one that resolves to the
// local network.
std::vector<clip::IpAddress> table_resolver(const std::string& name) {
  if (name == "fixture.test") return {{127, 0, 0, 1}};
  if (name == "private.test") return {{10, 0, 0, 1}};
  return {};
}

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
  std::vector<Case> third = {
      {"/subresources", [](const Outcome& o) {
         if (auto e = expect_ok(o); !e.empty()) return e;
         REQUIRE(field(o, "html").find("all refused") != std::string::npos, "every private request failed");
         return std::string();
       }},
  };
  return {first, second, third};
}

class Run {
 public:
  Run(FixtureServer& server, PendingClips& pending, desktop::GtkProbeWindows& windows, desktop::Outbox& outbox,
      runtime::ThreadPool& workers)
      : server_(server), outbox_(outbox), batches_(batches()) {
    services_.pending = &pending;
    services_.windows = &windows;
    services_.on_event_loop = [&outbox](std::function<void()> task) { outbox.post_to_main(std::move(task)); };
    services_.on_worker = [&workers](std::function<void()> task) { workers.submit(std::move(task)); };
    std::string own = "127.0.0.1:" + std::to_string(server.port());
    // The fixture server is the one loopback address that counts as public.
    services_.guard = [own](std::string_view text) {
      url::Url u = url::parse(text);
      if (u.scheme == "http" && u.host && *u.host + ":" + std::to_string(u.port.value_or(80)) == own) return u;
      return clip::check_clip_url(text, table_resolver);
    };
    services_.deadline = kDeadline;
  }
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
      {"/subresources", {200, "", page("子", subresources_page(port))}},
      {"/hop.png", {302, "http://10.0.0.3/hop.png", ""}},
  };
}

// What the proxy answers a client that sends `hello`, at most `size` bytes;
// the main loop keeps running meanwhile, since the proxy answers on it.
std::string proxy_answer(const std::string& uri, const std::string& hello, size_t size) {
  int port = std::stoi(uri.substr(uri.rfind(':') + 1));
  std::atomic<bool> done = false;
  std::string answer;
  std::thread client([&] {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        write(fd, hello.data(), hello.size()) == static_cast<ssize_t>(hello.size())) {
      char buffer[16];
      ssize_t n;
      while (answer.size() < size && (n = read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, size_t(n));
    }
    close(fd);
    done = true;
  });
  while (!done) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
  client.join();
  return answer;
}

}  // namespace
}  // namespace clip_view

// The only argument is the folder of the clip guard module, which the
// probe's web processes load.
int main(int argc, char** argv) {
  using namespace clip_view;
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <clip guard module folder>\n", argv[0]);
    return 2;
  }
  auto* server = new FixtureServer();
  server->start(fixture_pages(server->port()));
  const std::string own = "127.0.0.1:" + std::to_string(server->port());

  auto* pending = new PendingClips();
  auto* windows = new desktop::GtkProbeWindows(pending, std::string(argv[1]), {table_resolver, {own}});
  auto* outbox = new desktop::Outbox(false);
  auto* workers = new runtime::ThreadPool(2, "clip-guard");
  auto* run = new Run(*server, *pending, *windows, *outbox, *workers);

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
  auto was_asked = [&](const std::string& path) { return std::find(asked.begin(), asked.end(), path) != asked.end(); };
  auto expect = [&](bool holds, const std::string& text) {
    if (holds) return;
    std::printf("FAIL %s\n", text.c_str());
    ++run->failures;
  };
  expect(!was_asked("/secret"), "a refused redirect or frame target was requested");
  expect(was_asked("/ok.png"), "the page's own image was not requested");
  expect(was_asked("/pinned.png"), "a name was not reached through the address it was judged by");
  expect(was_asked("/hop.png"), "the redirecting image was not requested");
  for (const char* name : {"fetch", "lan", "meta", "v6", "local", "other", "name", "file"})
    expect(was_asked(std::string("/report-") + name), std::string("the request '") + name + "' did not fail");
  for (const char* path : {"/local.png", "/other.png", "/name.png"})
    expect(!was_asked(path), std::string(path) + " reached the fixture server");
  // Literal private addresses stop in the web process; only names reach the
  // proxy, which refuses what they resolve to.
  const std::vector<std::string>& refused = windows->proxy()->refused();
  auto proxy_refused = [&](const std::string& where) {
    return std::find(refused.begin(), refused.end(), where) != refused.end();
  };
  expect(proxy_refused("private.test:" + std::to_string(server->port())), "the proxy let a private name through");
  for (const char* where : {"10.0.0.1:80", "10.0.0.2", "169.254.169.254:80", "10.0.0.3:80"})
    expect(std::none_of(refused.begin(), refused.end(), [&](const std::string& r) { return r.starts_with(where); }),
           std::string(where) + " left the web process");
  // Only the clip views know the proxy's password.
  const std::string uri = windows->proxy()->uri();
  expect(proxy_answer(uri, std::string("\5\1\0", 3), 3) == "\5\xff", "the proxy took a client without a password");
  expect(proxy_answer(uri, std::string("\5\1\2\1\4clip\5guess", 15), 4) == std::string("\5\2\1\1", 4),
         "the proxy took a wrong password");
  std::printf("%d failed\n", run->failures);
  std::fflush(stdout);
  _exit(run->failures == 0 ? 0 : 1);
}
