// The byok_ AI commands through the dispatcher against fake provider
// servers on 127.0.0.1: plain HTTP for the local provider, HTTPS with a CA
// made here for the others (the public hosts are redirected to the fake
// server through libcurl's own settings, so requests keep their real URLs).
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "ai/ai_commands.hpp"
#include "json/json.hpp"
#include "net/transport.hpp"
#include "shell/sandbox.hpp"
#include "support/fake_http_server.hpp"
#include "support/fake_secret_store.hpp"
#include "support/test_app.hpp"

namespace quillnest {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::RecordedRequest;

const testing::TlsIdentity& identity() {
  static const testing::TlsIdentity* id =
      new testing::TlsIdentity(testing::make_test_identity({"api.anthropic.com", "api.openai.com", "openrouter.ai"}));
  return *id;
}

class AiCommandsTest : public ::testing::Test {
 protected:
  AiCommandsTest() : https(&identity()) {
    net::set_transport_overrides({identity().ca_pem,
                                  {"api.anthropic.com:443:127.0.0.1:" + std::to_string(https.port()),
                                   "api.openai.com:443:127.0.0.1:" + std::to_string(https.port()),
                                   "openrouter.ai:443:127.0.0.1:" + std::to_string(https.port()),
                                   "api.example.com:80:127.0.0.1:" + std::to_string(http.port())}});
  }
  ~AiCommandsTest() override {
    net::set_transport_overrides({});
    ai::set_time_limits({});
  }

  void configure(const std::string& provider, const std::string& key, const std::string& base,
                 const std::string& model = "") {
    json::Object cfg{{"provider", provider}, {"apiKey", key},     {"model", model},
                     {"localBaseUrl", base}, {"enabled", true},   {"sendPreview", true}};
    ipc::Answer a = t.invoke("byok_config_save", "{\"cfg\":" + json::to_string(json::Value(cfg)) + "}");
    ASSERT_TRUE(a.ok) << a.body;
  }

  static std::string request_args(const std::string& action = "polish", const std::string& selection = "原文") {
    return R"({"action":")" + action + R"(","selection":")" + selection +
           R"(","context":"","custom":"","onToken":{"channel":7}})";
  }

  // The pieces that reached channel 7, in order.
  std::vector<std::string> pieces() {
    std::vector<std::string> out;
    for (const testing::Delivery& d : t.host().events()) {
      EXPECT_EQ(d.name, "quillnest://channel");
      json::Value v = json::parse(d.body);
      EXPECT_EQ(json::to_string(*v.find("channel")), "7");
      out.push_back(*v.find("message")->as_string());
    }
    return out;
  }

  testing::Sandbox sandbox;
  testing::FakeSecretStore secrets;
  FakeHttpServer http;
  FakeHttpServer https;
  testing::TestApp t;
};

// "name ok body" or "name failed text" of every answer.
std::set<std::string> answers_of(const std::vector<testing::Delivery>& log) {
  std::set<std::string> out;
  for (const testing::Delivery& d : log)
    if (d.kind == testing::Delivery::Answer) out.insert(d.name + (d.ok ? " ok " : " failed ") + d.body);
  return out;
}

FakeResponse stream_of(std::vector<std::string> events, bool anthropic = false) {
  FakeResponse r;
  r.headers = {"Content-Type: text/event-stream"};
  for (const std::string& e : events)
    r.pieces.push_back(anthropic ? testing::anthropic_delta_event(e) : testing::chat_delta_event(e));
  r.pieces.push_back("data: [DONE]\n\n");
  return r;
}

TEST_F(AiCommandsTest, EachProviderGetsItsRequestAndStreamsItsPieces) {
  struct Case {
    std::string provider, key, base, model;
    FakeHttpServer* server;
    std::string target, host;
    std::vector<std::string> headers;  // "name: value" that must be there
    std::string body_start;            // the body up to the system text
  };
  const Case cases[] = {
      {"anthropic", "sk-ant", "", "", &https, "/v1/messages", "api.anthropic.com",
       {"content-type: application/json", "x-api-key: sk-ant", "anthropic-version: 2023-06-01"},
       R"({"model":"claude-3-5-sonnet-20241022","max_tokens":1500,"system":)"},
      {"openai", "sk-oa", "", "", &https, "/v1/chat/completions", "api.openai.com",
       {"content-type: application/json", "authorization: Bearer sk-oa"},
       R"({"model":"gpt-4o-mini","stream":true,"messages":[{"role":"system","content":)"},
      {"openrouter", "sk-or", "", "x/y", &https, "/api/v1/chat/completions", "openrouter.ai",
       {"authorization: Bearer sk-or"}, R"({"model":"x/y","stream":true,"messages":[{"role":"system","content":)"},
      {"openai_compat", "sk-c", https.origin() + "/v1", "flash", &https, "/v1/v1/chat/completions",
       "127.0.0.1:" + std::to_string(https.port()), {"authorization: Bearer sk-c"},
       R"({"model":"flash","stream":true,"messages":[)"},
      {"local", "sk-not-for-local", http.origin() + "/", "", &http, "/v1/chat/completions",
       "127.0.0.1:" + std::to_string(http.port()), {"authorization: Bearer local"},
       R"({"model":"llama3","stream":true,"messages":[)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.provider);
    t.host().clear();
    const bool anthropic = c.provider == "anthropic";
    c.server->set_handler([&](const RecordedRequest&) { return stream_of({"润", "色😀", "后"}, anthropic); });
    configure(c.provider, c.key, c.base, c.model);
    size_t before = c.server->requests().size();
    ipc::Answer a = t.invoke("byok_complete", request_args());
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(a.body, "null");
    EXPECT_EQ(pieces(), (std::vector<std::string>{"润", "色😀", "后"}));

    auto requests = c.server->requests();
    ASSERT_EQ(requests.size(), before + 1);
    const RecordedRequest& r = requests.back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(r.header("host"), c.host);
    for (const std::string& h : c.headers) {
      size_t colon = h.find(": ");
      EXPECT_EQ(r.header(h.substr(0, colon)), h.substr(colon + 2)) << h;
    }
    EXPECT_EQ(r.header("expect"), "");
    EXPECT_TRUE(r.body.starts_with(c.body_start)) << r.body;
    if (!anthropic) {
      EXPECT_EQ(r.header("x-api-key"), "");
    }
    if (c.provider == "local") {
      EXPECT_EQ(r.body.find("sk-not-for-local"), std::string::npos);
    }
    EXPECT_NE(r.body.find("请润色下面这段选中文字"), std::string::npos);
    EXPECT_TRUE(r.body.ends_with(anthropic ? R"(选中内容：\n原文"}],"stream":true})" : R"(选中内容：\n原文"}]})"))
        << r.body;
  }
}

TEST_F(AiCommandsTest, PiecesWrittenByteByByteArriveWholeAndDoneEndsTheAnswer) {
  std::string stream = testing::chat_delta_event("中文é😀") + testing::chat_delta_event("第二") + "data:[DONE]\n" +
                       testing::chat_delta_event("never");
  http.set_handler([&](const RecordedRequest&) {
    FakeResponse r;
    for (char c : stream) r.pieces.push_back(std::string(1, c));
    r.gap = 1ms;
    r.hold_open = true;  // the answer ends at [DONE], not when the server closes
    return r;
  });
  configure("local", "", http.origin());
  auto started = std::chrono::steady_clock::now();
  ipc::Answer a = t.invoke("byok_complete", request_args());
  ASSERT_TRUE(a.ok) << a.body;
  EXPECT_EQ(pieces(), (std::vector<std::string>{"中文é😀", "第二"}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(AiCommandsTest, AFailedAnswerShowsItsStatusAndTheStartOfItsBody) {
  std::string body(500, 'e');
  body.replace(0, 3, "错误");  // multi-byte characters count as one
  https.set_handler([&](const RecordedRequest&) {
    FakeResponse r;
    r.status = 401;
    r.pieces = {body.substr(0, 100), body.substr(100)};
    return r;
  });
  configure("openai", "sk-bad", "");
  ipc::Answer a = t.invoke("byok_complete", request_args());
  EXPECT_FALSE(a.ok);
  const std::string first200 = "错误" + std::string(198, 'e');
  EXPECT_EQ(a.body, "模型请求失败（HTTP 401）：" + first200);
  EXPECT_TRUE(pieces().empty());

  ipc::Answer v = t.invoke("byok_verify");
  EXPECT_EQ(v.body, "HTTP 401：" + first200);

  https.set_handler([](const RecordedRequest&) {
    FakeResponse r;
    r.status = 500;
    return r;
  });
  EXPECT_EQ(t.invoke("byok_complete", request_args()).body, "模型请求失败（HTTP 500）");
  EXPECT_EQ(t.invoke("byok_verify").body, "HTTP 500");
}

TEST_F(AiCommandsTest, VerifySendsPingAndSucceedsOnTheHead) {
  https.set_handler([](const RecordedRequest&) {
    FakeResponse r;
    r.pieces = {"{\"id\":1}"};
    r.hold_open = true;  // the check does not wait for the body
    return r;
  });
  configure("anthropic", "sk-ant", "");
  ipc::Answer a = t.invoke("byok_verify");
  ASSERT_TRUE(a.ok) << a.body;
  const RecordedRequest r = https.requests().back();
  EXPECT_EQ(r.target, "/v1/messages");
  EXPECT_TRUE(r.body.starts_with(R"({"model":"claude-3-5-sonnet-20241022","max_tokens":1,"system":)"));
  EXPECT_TRUE(r.body.ends_with(R"("messages":[{"role":"user","content":"ping"}],"stream":false})"));
}

TEST_F(AiCommandsTest, VerifyGivesUpWhenNoHeadArrivesInTime) {
  ai::set_time_limits({120s, 300ms});
  http.set_handler([](const RecordedRequest&) {
    FakeResponse r;
    r.answer = false;
    return r;
  });
  configure("local", "", http.origin());
  EXPECT_EQ(t.invoke("byok_verify").body, "验证超时：300 毫秒内模型服务没有响应");
}

TEST_F(AiCommandsTest, TheWholeAnswerHasATimeLimit) {
  ai::set_time_limits({400ms, 15s});
  http.set_handler([](const RecordedRequest&) {
    FakeResponse r = stream_of({"一"});
    r.pieces.pop_back();  // no [DONE]: the server keeps the stream open
    r.hold_open = true;
    return r;
  });
  configure("local", "", http.origin());
  ipc::Answer a = t.invoke("byok_complete", request_args());
  EXPECT_EQ(a.body, "模型请求超时：400 毫秒内未收到完整回答");
  EXPECT_EQ(pieces(), std::vector<std::string>{"一"});
}

TEST_F(AiCommandsTest, CancelStopsTheStreamAndNoPieceFollowsIt) {
  http.set_handler([](const RecordedRequest&) {
    FakeResponse r;
    for (int i = 0; i < 400; ++i) r.pieces.push_back(testing::chat_delta_event("p" + std::to_string(i)));
    r.gap = 5ms;
    return r;
  });
  configure("local", "", http.origin());
  t.send("byok_complete", request_args());
  while (t.host().events().size() < 3) std::this_thread::sleep_for(2ms);
  t.send("byok_cancel", "{}");
  t.host().wait_for_answers(2);
  std::this_thread::sleep_for(100ms);

  std::vector<testing::Delivery> log = t.host().deliveries();
  // The two answers may come in either order; no piece follows the cancel's.
  EXPECT_EQ(answers_of(log), (std::set<std::string>{"byok_cancel ok null", "byok_complete failed 已取消"}));
  size_t cancel_at = 0;
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].name == "byok_cancel") cancel_at = i;
  for (size_t i = cancel_at; i < log.size(); ++i) EXPECT_EQ(log[i].kind, testing::Delivery::Answer);
  EXPECT_LT(pieces().size(), 100u);
  // The server saw the client go.
  for (int i = 0; i < 100 && http.abandoned() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(http.abandoned(), 1);

  // A cancel with nothing running does nothing; a verification can be cancelled too.
  EXPECT_EQ(t.invoke("byok_cancel").body, "null");
  http.set_handler([](const RecordedRequest&) {
    FakeResponse r;
    r.answer = false;
    return r;
  });
  size_t answers = 2;
  t.send("byok_verify", "{}");
  while (http.requests().size() < 2) std::this_thread::sleep_for(2ms);
  t.send("byok_cancel", "{}");
  t.host().wait_for_answers(answers + 2);
  EXPECT_TRUE(answers_of(t.host().deliveries()).contains("byok_verify failed 已取消"));
}

TEST_F(AiCommandsTest, RefusalsBeforeAnythingIsSent) {
  EXPECT_EQ(t.invoke("byok_complete", request_args()).body, "尚未保存 AI 模型设置，请先在设置中选择模型来源");
  EXPECT_EQ(t.invoke("byok_verify").body, "尚未保存 AI 模型设置，请先在设置中选择模型来源");
  // A key is never sent in clear beyond this machine (the host would reach the fake server).
  configure("openai_compat", "sk-secret", "http://api.example.com", "m");
  EXPECT_EQ(t.invoke("byok_complete", request_args()).body,
            "API Key 不会经未加密的 http:// 发往本机以外的地址，请改用 https://（http://api.example.com/v1/chat/completions）");
  EXPECT_TRUE(http.requests().empty());
  EXPECT_EQ(t.invoke("byok_complete", request_args("rewrite")).body, "未知的 AI 动作：rewrite");
  EXPECT_EQ(t.invoke("byok_complete", R"({"action":"polish","selection":"","context":"","custom":""})").body,
            "invalid args `onToken` for command `byok_complete`: command byok_complete missing required key onToken");
  // Nothing answers: the connection error's text.
  configure("local", "", "http://127.0.0.1:9");
  EXPECT_TRUE(t.invoke("byok_complete", request_args()).body.starts_with("无法连接模型服务："));
}

TEST_F(AiCommandsTest, AStoredKeyTheKeyringCannotReadSendsNothing) {
  const std::string unreadable = "已保存的 API Key 无法读取（系统密钥环不可用或已更换），请求未发送；输入新的 Key 即可替换";
  http.set_handler([](const RecordedRequest&) { return stream_of({"x"}); });
  https.set_handler([](const RecordedRequest&) { return stream_of({"x"}); });
  struct Case {
    std::string provider, base;
  };
  const Case cases[] = {{"anthropic", ""}, {"openai", ""}, {"openrouter", ""}, {"openai_compat", http.origin()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.provider);
    configure(c.provider, "sk-stored", c.base, "m");
    // Locked (no Secret Service answers), then reset (another master key): neither reads it.
    for (bool locked : {true, false}) {
      const auto master = secrets.secrets;
      if (locked)
        secrets.available = false;
      else
        secrets.secrets.clear();
      EXPECT_EQ(t.invoke("byok_verify").body, unreadable);
      EXPECT_EQ(t.invoke("byok_complete", request_args()).body, unreadable);
      secrets.available = true;
      secrets.secrets = master;
    }
  }
  EXPECT_TRUE(http.requests().empty());
  EXPECT_TRUE(https.requests().empty());
  // The local server needs no key: it is asked all the same.
  configure("local", "sk-stored", http.origin());
  secrets.available = false;
  EXPECT_TRUE(t.invoke("byok_complete", request_args()).ok);
  EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(AiCommandsTest, PreviewAnswersTheContextThatWouldBeSent) {
  std::string long_context(2001, 'c');
  ipc::Answer a = t.invoke("byok_preview", R"({"action":"summarize","selection":"s","context":")" + long_context +
                                               R"(","custom":""})");
  EXPECT_EQ(a.body, json::quote(std::string(2000, 'c') + "…（已截断，仅取上下文摘要）"));
  EXPECT_EQ(t.invoke("byok_preview", R"({"action":"outline","selection":"","context":"","custom":"t"})").body, "\"\"");
  EXPECT_EQ(t.invoke("ai_capabilities").body, "true");
}

}  // namespace
}  // namespace quillnest
