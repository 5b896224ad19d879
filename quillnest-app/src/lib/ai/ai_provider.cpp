#include "ai/ai_provider.hpp"

#include <algorithm>

#include "ipc/request.hpp"
#include "json/json.hpp"
#include "net/http.hpp"
#include "url/url.hpp"
#include "vault/white_space.hpp"

namespace quillnest::ai {

namespace {

constexpr std::string_view kChatPath = "/v1/chat/completions";
// Local model servers take any credential; the stored key is never theirs
// (the local provider has no key of its own), so it stays at home.
constexpr std::string_view kPlaceholderKey = "local";

bool ends_with_ignoring_case(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), s.end() - suffix.size(), [](char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

std::string trimmed(std::string_view s) { return std::string(vault::trim_white_space(s)); }

// The endpoint as a URL that may carry the key.
std::string checked_url(const std::string& endpoint, const std::string& key) {
  url::Url parsed;
  try {
    parsed = url::parse(endpoint);
  } catch (const url::ParseError& e) {
    throw ipc::CommandError("模型地址无效（" + endpoint + "）：" + e.what());
  }
  if (parsed.scheme != "http" && parsed.scheme != "https")
    throw ipc::CommandError("模型地址只支持 http:// 或 https://（" + endpoint + "）");
  if (parsed.scheme == "http" && !key.empty() && !net::is_loopback_host(parsed.host.value_or("")))
    throw ipc::CommandError("API Key 不会经未加密的 http:// 发往本机以外的地址，请改用 https://（" + endpoint + "）");
  return parsed.href();
}

void check_header_value(const std::string& key) {
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7F) throw ipc::CommandError("API Key 含有无效字符（换行或控制字符），请重新填写");
}

void add_member(json::Object& o, const char* name, json::Value v) { o.emplace_back(name, std::move(v)); }

json::Value message(const char* role, const std::string& content) {
  json::Object m;
  add_member(m, "role", role);
  add_member(m, "content", content);
  return m;
}

}  // namespace

std::string_view default_model(std::string_view provider) {
  if (provider == "anthropic") return "claude-3-5-sonnet-20241022";
  if (provider == "openai") return "gpt-4o-mini";
  if (provider == "openrouter") return "openai/gpt-4o-mini";
  if (provider == "local") return "llama3";
  return "";
}

ProviderSettings provider_settings(const byok::ByokConfig& cfg) {
  ProviderSettings s;
  s.provider = cfg.provider;
  s.api_key = trimmed(cfg.api_key);
  s.model = trimmed(cfg.model);
  if (s.model.empty()) s.model = default_model(cfg.provider);
  s.base_url = trimmed(cfg.local_base_url);
  return s;
}

std::string provider_endpoint(const ProviderSettings& s) {
  if (s.provider == "anthropic") return "https://api.anthropic.com/v1/messages";
  if (s.provider == "openai") return "https://api.openai.com/v1/chat/completions";
  if (s.provider == "openrouter") return "https://openrouter.ai/api/v1/chat/completions";
  if (s.provider == "openai_compat") {
    std::string base = s.base_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return ends_with_ignoring_case(base, "/chat/completions") ? base : base + std::string(kChatPath);
  }
  if (s.provider == "local") {
    std::string base = s.base_url;
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base + std::string(kChatPath);
  }
  throw ipc::CommandError("未知的模型来源：" + s.provider);
}

ProviderRequest build_provider_request(const ProviderSettings& s, const AiPrompt& prompt, bool stream,
                                       std::optional<int> max_tokens) {
  const bool anthropic = s.provider == "anthropic";
  std::string key = s.provider == "local" ? std::string() : s.api_key;
  if (s.provider == "openai_compat" && s.base_url.empty()) throw ipc::CommandError("请先填写 API 端点");
  check_header_value(key);

  ProviderRequest r;
  r.url = checked_url(provider_endpoint(s), key);
  r.headers.push_back("content-type: application/json");
  json::Object body;
  add_member(body, "model", s.model);
  if (anthropic) {
    r.headers.push_back("x-api-key: " + key);
    r.headers.push_back("anthropic-version: 2023-06-01");
    add_member(body, "max_tokens", static_cast<std::uint64_t>(max_tokens.value_or(1500)));
    add_member(body, "system", prompt.system);
    add_member(body, "messages", json::Array{message("user", prompt.user)});
    add_member(body, "stream", stream);
  } else {
    r.headers.push_back("authorization: Bearer " + (key.empty() ? std::string(kPlaceholderKey) : key));
    if (max_tokens) add_member(body, "max_tokens", static_cast<std::uint64_t>(*max_tokens));
    add_member(body, "stream", stream);
    add_member(body, "messages", json::Array{message("system", prompt.system), message("user", prompt.user)});
  }
  r.body = json::to_string(body);
  return r;
}

}  // namespace quillnest::ai
