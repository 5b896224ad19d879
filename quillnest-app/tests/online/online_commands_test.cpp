// report_event, check_update and the close event through the dispatcher,
// against a fake HTTPS server on 127.0.0.1. The servers' host names are
// redirected to it through libcurl's own settings, with a CA made here.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "json/json.hpp"
#include "net/transport.hpp"
#include "online/close_event.hpp"
#include "online/endpoints.hpp"
#include "online/usage_event.hpp"
#include "shell/sandbox.hpp"
#include "support/fake_http_server.hpp"
#include "support/test_app.hpp"

namespace quillnest {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::RecordedRequest;
using Clock = std::chrono::steady_clock;

constexpr const char* kUpdateHost = "updates.quillnest.test";
constexpr const char* kTelemetryHost = "telemetry.quillnest.test";
constexpr const char* kManifestUrl = "https://updates.quillnest.test/latest.json";

const testing::TlsIdentity& identity() {
  static const auto* id = new testing::TlsIdentity(testing::make_test_identity({kUpdateHost, kTelemetryHost}));
  return *id;
}

// Short limits, so that the hanging cases take a second, not eight.
constexpr online::TimeLimits kLimits{1000ms, 3000ms, 1000ms};

class OnlineTest : public ::testing::Test {
 protected:
  OnlineTest() : server(&identity()) {
    redirect_to(server);
    online::set_endpoints({std::string("https://") + kUpdateHost, std::string("https://") + kTelemetryHost});
    online::set_time_limits(kLimits);
  }
  ~OnlineTest() override {
    net::set_transport_overrides({});
    online::reset_endpoints();
    online::set_time_limits({});
  }

  static void redirect_to(const FakeHttpServer& to) {
    const std::string port = std::to_string(to.port());
    net::set_transport_overrides({identity().ca_pem,
                                  {std::string(kUpdateHost) + ":443:127.0.0.1:" + port,
                                   std::string(kTelemetryHost) + ":443:127.0.0.1:" + port}});
  }

  void serve_manifest(int status, std::vector<std::string> pieces, std::vector<std::string> headers = {}) {
    server.set_handler([=](const RecordedRequest&) { return FakeResponse{status, headers, pieces}; });
  }

  ipc::Answer event(const std::string& name, const std::string& version = "0.3.9") {
    return t.invoke("report_event", "{\"event\":" + json::quote(name) + ",\"version\":" + json::quote(version) + "}");
  }

  testing::Sandbox sandbox;
  FakeHttpServer server;
  testing::TestApp t;
};

std::string stored_anon_id(const testing::Sandbox& sandbox) {
  std::ifstream in(sandbox.root() / "config/com.quillnest.desktop/anon_id", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// ---- report_event ----

TEST_F(OnlineTest, ReportEventPostsTheExactBodyAndHeaders) {
  const auto before = online::unix_millis(std::chrono::system_clock::now());
  ipc::Answer a = event("a\"b\n中", "");
  const auto after = online::unix_millis(std::chrono::system_clock::now());
  ASSERT_TRUE(a.ok) << a.body;
  EXPECT_EQ(a.body, "null");

  std::vector<RecordedRequest> got = server.requests();
  ASSERT_EQ(got.size(), 1u);
  const RecordedRequest& r = got[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/api/telemetry");
  EXPECT_EQ(r.header("host"), kTelemetryHost);
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("accept"), "*/*");
  EXPECT_EQ(r.header("user-agent"), "");
  EXPECT_EQ(r.header("authorization"), "");

  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.body, m, std::regex(R"re(\{"anonId":"([0-9a-f]{64})","event":"a\\"b\\n中","ts":([0-9]+),"version":""\})re")))
      << r.body;
  EXPECT_EQ(m[1].str(), stored_anon_id(sandbox));
  const auto ts = std::stoull(m[2].str());
  EXPECT_GE(ts, before);
  EXPECT_LE(ts, after);
}

TEST_F(OnlineTest, ReportEventIsThrottledPerNameAndKeepsItsId) {
  for (const char* name : {"launch", "launch", "heartbeat", "launch", "close"}) {
    ipc::Answer a = event(name);
    ASSERT_TRUE(a.ok && a.body == "null") << name << ": " << a.body;
  }
  std::vector<RecordedRequest> got = server.requests();
  ASSERT_EQ(got.size(), 3u);
  std::string id;
  std::vector<std::string> names;
  for (const RecordedRequest& r : got) {
    json::Value v = json::parse(r.body);
    names.push_back(*v.find("event")->as_string());
    if (id.empty()) id = *v.find("anonId")->as_string();
    EXPECT_EQ(*v.find("anonId")->as_string(), id);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"launch", "heartbeat", "close"}));
}

TEST_F(OnlineTest, ReportEventArgumentErrorsConsultNoThrottle) {
  struct Case {
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {R"({"event":5})", "invalid args `event` for command `report_event`: invalid type: integer `5`, expected a string"},
      {R"({"event":null,"version":"1"})",
       "invalid args `event` for command `report_event`: invalid type: null, expected a string"},
      {R"({"version":"1"})",
       "invalid args `event` for command `report_event`: command report_event missing required key event"},
      {R"({"event":"launch"})",
       "invalid args `version` for command `report_event`: command report_event missing required key version"},
  };
  for (const Case& c : cases) {
    ipc::Answer a = t.invoke("report_event", c.args);
    EXPECT_FALSE(a.ok) << c.args;
    EXPECT_EQ(a.body, c.error);
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(event("launch").ok);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(OnlineTest, ReportEventAnswersNullWhateverBecomesOfThePost) {
  testing::TlsIdentity stranger = testing::make_test_identity({kTelemetryHost});
  FakeHttpServer untrusted(&stranger);
  struct Case {
    const char* name;
    FakeResponse response;
    bool untrusted_certificate;
  };
  const Case cases[] = {
      {"status 500", FakeResponse{500, {}, {"oops"}}, false},
      {"no answer", FakeResponse{.answer = false}, false},
      {"certificate of another CA", FakeResponse{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    redirect_to(c.untrusted_certificate ? untrusted : server);
    server.set_handler([&](const RecordedRequest&) { return c.response; });
    const auto start = Clock::now();
    ipc::Answer a = event(c.name);
    EXPECT_LT(Clock::now() - start, kLimits.usage_event + 1500ms);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.body, "null");
  }
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(OnlineTest, WithoutAnIdNothingIsSentAndTheNameStaysThrottled) {
  sandbox.unset("HOME");
  sandbox.unset("XDG_CONFIG_HOME");
  ipc::Answer a = event("launch");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, "无法生成匿名标识");
  a = event("launch");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.body, "null");
  ASSERT_TRUE(t.invoke("set_usage_stats", R"({"enabled":true})").ok);
  online::report_close_on_destroy(t.app());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(OnlineTest, WithoutOriginsNothingIsSent) {
  online::set_endpoints({"", ""});
  EXPECT_EQ(event("launch").body, "null");
  // An update check that checks nothing says so: it is no answer that no release is known.
  ipc::Answer update = t.invoke("check_update");
  EXPECT_FALSE(update.ok);
  EXPECT_EQ(update.body, "此版本未配置更新服务");
  ASSERT_TRUE(t.invoke("set_usage_stats", R"({"enabled":true})").ok);
  online::report_close_on_destroy(t.app());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(sandbox.root() / "config/com.quillnest.desktop/anon_id"));
}

// ---- the close event ----

TEST_F(OnlineTest, CloseEventFollowsThePagesSwitch) {
  // Off until the page says otherwise.
  online::report_close_on_destroy(t.app());
  EXPECT_TRUE(server.requests().empty());

  ASSERT_TRUE(t.invoke("set_usage_stats", R"({"enabled":true})").ok);
  online::report_close_on_destroy(t.app());
  ASSERT_TRUE(t.invoke("set_usage_stats", R"({"enabled":false})").ok);
  online::report_close_on_destroy(t.app());

  std::vector<RecordedRequest> got = server.requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].target, "/api/telemetry");
  EXPECT_EQ(got[0].header("content-type"), "application/json");
  EXPECT_EQ(got[0].header("user-agent"), "");
  EXPECT_TRUE(std::regex_match(got[0].body, std::regex(R"(\{"anonId":"[0-9a-f]{64}","event":"close","ts":[0-9]+,"version":"0\.3\.9"\})")))
      << got[0].body;
  EXPECT_EQ(t.invoke("set_usage_stats", "{}").body,
            "invalid args `enabled` for command `set_usage_stats`: command set_usage_stats missing required key enabled");
}

TEST_F(OnlineTest, CloseEventWaitsNoLongerThanItsLimitForAHangingServer) {
  online::set_time_limits({});  // the real 3 s
  server.set_handler([](const RecordedRequest&) { return FakeResponse{.answer = false}; });
  ASSERT_TRUE(t.invoke("set_usage_stats", R"({"enabled":true})").ok);
  const auto start = Clock::now();
  online::report_close_on_destroy(t.app());
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 2900ms);
  EXPECT_LT(took, 4000ms);
  EXPECT_EQ(server.requests().size(), 1u);
}

// ---- check_update ----

TEST_F(OnlineTest, CheckUpdateSendsOneGetWithItsUserAgent) {
  serve_manifest(200, {R"({"version":"0.4.0"})"});
  ipc::Answer a = t.invoke("check_update", R"({"ignored":1})");
  ASSERT_TRUE(a.ok) << a.body;
  EXPECT_EQ(a.body, R"({"version":"0.4.0","url":null,"notes":null,"pubDate":null})");
  std::vector<RecordedRequest> got = server.requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "GET");
  EXPECT_EQ(got[0].target, "/latest.json");
  EXPECT_EQ(got[0].header("host"), kUpdateHost);
  EXPECT_EQ(got[0].header("user-agent"), "QuillNest-update-check");
  EXPECT_EQ(got[0].header("accept"), "*/*");
  EXPECT_EQ(got[0].body, "");
}

TEST_F(OnlineTest, CheckUpdateManifestTable) {
  const std::string rejected = std::string("error decoding response body for url (") + kManifestUrl + ")";
  struct Case {
    const char* body;
    std::string answer;  // the UpdateInfo, or `rejected`
  };
  const Case cases[] = {
      {R"({"version":"1","url":"https://dl/all","notes":"n","pubDate":"d"})",
       R"({"version":"1","url":"https://dl/all","notes":"n","pubDate":"d"})"},
      {R"({"pubDate":"d","platforms":{"linux":"https://dl/linux","windows":"https://dl/win"},"url":"https://dl/all","version":"1"})",
       R"({"version":"1","url":"https://dl/linux","notes":null,"pubDate":"d"})"},
      {R"({"version":"1","url":"https://dl/all","platforms":{"linux":""}})", R"({"version":"1","url":"","notes":null,"pubDate":null})"},
      {R"({"version":"1","url":"https://dl/all","platforms":{"Linux":"x","windows":"y"}})",
       R"({"version":"1","url":"https://dl/all","notes":null,"pubDate":null})"},
      {R"({"version":"1","platforms":{"linux":"a","linux":"b"}})", R"({"version":"1","url":"b","notes":null,"pubDate":null})"},
      {R"({"version":"1","url":"u","platforms":null})", R"({"version":"1","url":"u","notes":null,"pubDate":null})"},
      {R"({"version":"1","url":"u","platforms":{}})", R"({"version":"1","url":"u","notes":null,"pubDate":null})"},
      {R"({"version":"","notes":null})", R"({"version":"","url":null,"notes":null,"pubDate":null})"},
      {R"({"x":{"a":1},"version":"1","x":{"b":[true,null]}})", R"({"version":"1","url":null,"notes":null,"pubDate":null})"},
      {R"(["1"])", R"({"version":"1","url":null,"notes":null,"pubDate":null})"},
      {R"(["1",null,"n",null,{"linux":"l"}])", R"({"version":"1","url":"l","notes":"n","pubDate":null})"},
      {" \t\r\n{\"version\":\"1\"}\n ", R"({"version":"1","url":null,"notes":null,"pubDate":null})"},
      {R"({"version":"1","platforms":{"linux":null}})", rejected},
      {R"({"version":"1","platforms":{"linux":5}})", rejected},
      {R"({"version":1})", rejected},
      {R"({"version":null})", rejected},
      {R"({"url":"u"})", rejected},
      {R"({"version":"1","url":null,"url":"u"})", rejected},
      {R"(["1",null,null,null,null,null])", rejected},
      {"[]", rejected},
      {R"({"version":"1"} {"version":"2"})", rejected},
      {"\xEF\xBB\xBF{\"version\":\"1\"}", rejected},
      {"null", rejected},
      {"\"1\"", rejected},
      {"", rejected},
      {"  ", rejected},
  };
  for (const Case& c : cases) {
    serve_manifest(200, {c.body});
    ipc::Answer a = t.invoke("check_update");
    const bool expect_ok = c.answer != rejected;
    EXPECT_EQ(a.ok, expect_ok) << c.body;
    EXPECT_EQ(a.body, c.answer) << c.body;
  }
}

TEST_F(OnlineTest, CheckUpdateStatuses) {
  serve_manifest(204, {});
  ipc::Answer a = t.invoke("check_update");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, std::string("error decoding response body for url (") + kManifestUrl + ")");
  for (int status : {404, 500, 304}) {
    serve_manifest(status, {R"({"version":"9"})"});
    a = t.invoke("check_update");
    EXPECT_TRUE(a.ok) << status;
    EXPECT_EQ(a.body, "null") << status;
  }
}

TEST_F(OnlineTest, CheckUpdateFollowsTenRedirectsOnHttpsOnly) {
  // "/latest.json" → "/hop/1" → … → "/hop/N" → the manifest.
  auto chain = [&](int hops, const std::string& last_location = "") {
    server.set_handler([=](const RecordedRequest& r) {
      int at = r.target == "/latest.json" ? 0 : std::stoi(r.target.substr(5));
      if (at < hops) {
        std::string next = at + 1 == hops && !last_location.empty() ? last_location : "/hop/" + std::to_string(at + 1);
        return FakeResponse{302, {"Location: " + next}, {"moved"}};
      }
      return FakeResponse{200, {}, {R"({"version":"2"})"}};
    });
  };
  chain(10);
  ipc::Answer a = t.invoke("check_update");
  EXPECT_TRUE(a.ok) << a.body;
  EXPECT_EQ(a.body, R"({"version":"2","url":null,"notes":null,"pubDate":null})");
  EXPECT_EQ(server.requests().size(), 11u);

  chain(11);
  a = t.invoke("check_update");
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.body.starts_with(std::string("error sending request for url (") + kManifestUrl + ")")) << a.body;

  chain(1, std::string("http://") + kUpdateHost + "/hop/1");
  const size_t before = server.requests().size();
  a = t.invoke("check_update");
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.body.starts_with("error sending request for url (")) << a.body;
  EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(OnlineTest, CheckUpdateBoundsTheWaitAndTheBody) {
  const std::string body_failed = std::string("error decoding response body for url (") + kManifestUrl + ")";
  // A body that stalls past the limit.
  server.set_handler([](const RecordedRequest&) {
    return FakeResponse{200, {}, {R"({"vers)", R"(ion":"1"})"}, 2500ms};
  });
  auto start = Clock::now();
  ipc::Answer a = t.invoke("check_update");
  EXPECT_LT(Clock::now() - start, kLimits.update_check + 1000ms);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, body_failed);

  // No answer at all.
  server.set_handler([](const RecordedRequest&) { return FakeResponse{.answer = false}; });
  start = Clock::now();
  a = t.invoke("check_update");
  EXPECT_LT(Clock::now() - start, kLimits.update_check + 1000ms);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, std::string("error sending request for url (") + kManifestUrl + "): operation timed out");

  // More than 1 MiB: refused without holding it all.
  serve_manifest(200, {R"({"version":"1","notes":")", std::string(1 << 20, 'x'), "\"}"});
  a = t.invoke("check_update");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, body_failed);

  // A certificate of another CA.
  testing::TlsIdentity stranger = testing::make_test_identity({kUpdateHost});
  FakeHttpServer untrusted(&stranger);
  redirect_to(untrusted);
  a = t.invoke("check_update");
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.body.starts_with(std::string("error sending request for url (") + kManifestUrl + "): ")) << a.body;
}

}  // namespace
}  // namespace quillnest
