#include "ai/ai_commands.hpp"

#include <atomic>

#include "ai/ai_prompt.hpp"
#include "ai/ai_provider.hpp"
#include "ai/running_requests.hpp"
#include "ai/sse_reader.hpp"
#include "app.hpp"
#include "byok/byok_file.hpp"
#include "ipc/channel.hpp"
#include "json/json.hpp"
#include "text/utf8.hpp"

namespace quillnest::ai {

namespace {

constexpr const char* kCancelled = "已取消";
constexpr const char* kKeyUnreadable =
    "已保存的 API Key 无法读取（系统密钥环不可用或已更换），请求未发送；输入新的 Key 即可替换";
constexpr size_t kShownBodyChars = 200;
// Enough of a failed answer's body for the 200 characters that are shown.
constexpr size_t kKeptBodyBytes = 4096;

std::atomic<std::chrono::milliseconds::rep> g_answer_limit{AiTimeLimits{}.answer.count()};
std::atomic<std::chrono::milliseconds::rep> g_verify_limit{AiTimeLimits{}.verify.count()};

AiRequest make_request(const std::string& action, std::string selection, std::string context, std::string custom) {
  std::optional<AiAction> parsed = parse_action(action);
  if (!parsed) throw ipc::CommandError("未知的 AI 动作：" + action);
  return AiRequest{*parsed, std::move(selection), std::move(context), std::move(custom)};
}

// The stored settings. A key the keyring cannot give back is no key: a
// provider that needs one is not asked at all (the local server needs none).
ProviderSettings stored_settings() {
  std::optional<byok::LoadedByokConfig> loaded = byok::load_byok_config();
  if (!loaded) throw ipc::CommandError("尚未保存 AI 模型设置，请先在设置中选择模型来源");
  if (loaded->key_unreadable && loaded->cfg.provider != "local") throw ipc::CommandError(kKeyUnreadable);
  return provider_settings(loaded->cfg);
}

// "prefix" + "：" + the body's first 200 characters, when there is a body.
std::string with_body(std::string text, const std::string& body) {
  std::string shown = text::to_valid_utf8(body);
  if (!shown.empty()) text += "：" + std::string(text::first_code_points(shown, kShownBodyChars));
  return text;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

// "120 秒"; shortened test limits read in milliseconds.
std::string duration_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " 秒";
  return std::to_string(limit.count()) + " 毫秒";
}

// Keeps a failed answer's body, up to what is shown; false once enough is in.
bool keep_error_body(std::string& body, std::string_view bytes) {
  body.append(bytes.substr(0, kKeptBodyBytes - std::min(kKeptBodyBytes, body.size())));
  return body.size() < kKeptBodyBytes;
}

// Runs a request with its cancellation entry; throws the texts every AI command shares.
net::TransferResult run_registered(const net::HttpRequest& http, const net::ResponseSink& sink,
                                   const std::shared_ptr<RunningRequest>& running) {
  struct Finish {
    const std::shared_ptr<RunningRequest>& running;
    ~Finish() { running_requests().finish(running); }
  };
  net::TransferResult result;
  {
    Finish finish{running};
    result = running->transfer().run(http, sink);
  }
  if (running->cancelled() || result.outcome == net::Outcome::Cancelled) throw ipc::CommandError(kCancelled);
  if (result.outcome == net::Outcome::Failed) throw ipc::CommandError("无法连接模型服务：" + result.error);
  return result;
}

net::HttpRequest http_post(const ProviderRequest& r) {
  net::HttpRequest http;
  http.method = "POST";
  http.url = r.url;
  http.headers = r.headers;
  http.body = r.body;
  return http;
}

std::string byok_preview(App&, const ipc::Args& args) {
  AiRequest request = make_request(args.string("action"), args.string("selection"), args.string("context"),
                                   args.string("custom"));
  return json::quote(cut_context(request.context));
}

std::string byok_complete(App& app, const ipc::Args& args) {
  AiRequest request = make_request(args.string("action"), args.string("selection"), args.string("context"),
                                   args.string("custom"));
  ipc::Channel channel = args.decode_field("onToken", ipc::decode_channel);
  ProviderSettings settings = stored_settings();
  net::HttpRequest http = http_post(build_provider_request(settings, build_ai_prompt(request), true, std::nullopt));
  const std::chrono::milliseconds limit = time_limits().answer;
  http.total_limit = limit;

  auto running = running_requests().start();
  SseTokenReader reader(settings.provider == "anthropic");
  long status = 0;
  std::string error_body;
  auto send_piece = [&](std::string piece) {
    running->deliver([&] { ipc::send_on_channel(app.host, channel, json::quote(piece)); });
  };
  net::ResponseSink sink{
      [&](long s) {
        status = s;
        return true;
      },
      [&](std::string_view bytes) {
        if (!is_success(status)) return keep_error_body(error_body, bytes);
        reader.feed(bytes, send_piece);
        return !reader.done();
      }};
  net::TransferResult result = run_registered(http, sink, running);
  if (result.outcome == net::Outcome::TimedOut)
    throw ipc::CommandError("模型请求超时：" + duration_text(limit) + "内未收到完整回答");
  if (!is_success(result.status))
    throw ipc::CommandError(with_body("模型请求失败（HTTP " + std::to_string(result.status) + "）", error_body));
  return "null";
}

std::string byok_verify(App&, const ipc::Args&) {
  ProviderSettings settings = stored_settings();
  AiPrompt prompt{system_prompt(), "ping"};
  net::HttpRequest http = http_post(build_provider_request(settings, prompt, false, 1));
  const AiTimeLimits limits = time_limits();
  http.head_limit = limits.verify;
  http.total_limit = limits.answer;

  auto running = running_requests().start();
  std::string error_body;
  // A success is known from the head alone; only a failure's body is read.
  net::ResponseSink sink{[](long s) { return !is_success(s); },
                         [&](std::string_view bytes) { return keep_error_body(error_body, bytes); }};
  net::TransferResult result = run_registered(http, sink, running);
  if (result.outcome == net::Outcome::TimedOut && result.status == 0)
    throw ipc::CommandError("验证超时：" + duration_text(limits.verify) + "内模型服务没有响应");
  if (!is_success(result.status))
    throw ipc::CommandError(with_body("HTTP " + std::to_string(result.status), error_body));
  return "null";
}

std::string byok_cancel(App&, const ipc::Args&) {
  running_requests().cancel_all();
  return "null";
}

constexpr ipc::CommandSpec kCommands[] = {
    {"byok_cancel", ipc::CommandKind::Inline, byok_cancel},
    {"byok_complete", ipc::CommandKind::Blocking, byok_complete},
    {"byok_preview", ipc::CommandKind::Synchronous, byok_preview},
    {"byok_verify", ipc::CommandKind::Blocking, byok_verify},
};

}  // namespace

AiTimeLimits time_limits() {
  return {std::chrono::milliseconds(g_answer_limit.load()), std::chrono::milliseconds(g_verify_limit.load())};
}

void set_time_limits(AiTimeLimits limits) {
  g_answer_limit.store(limits.answer.count());
  g_verify_limit.store(limits.verify.count());
}

std::span<const ipc::CommandSpec> ai_commands() { return kCommands; }

}  // namespace quillnest::ai
