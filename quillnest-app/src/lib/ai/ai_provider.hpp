// The providers' HTTP APIs: where a request goes, its headers and body.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_prompt.hpp"
#include "byok/byok_config.hpp"

namespace quillnest::ai {

// The settings a request is built from, as the stored record gives them.
struct ProviderSettings {
  std::string provider;  // "anthropic", "openai", "openrouter", "openai_compat" or "local"
  std::string api_key;   // trimmed
  std::string model;     // trimmed, or the provider's default
  std::string base_url;  // the custom endpoint (openai_compat) or the local server, trimmed
};

// "" for openai_compat and unknown providers.
std::string_view default_model(std::string_view provider);
ProviderSettings provider_settings(const byok::ByokConfig& cfg);

// The endpoint URL as the settings name it (not yet checked).
std::string provider_endpoint(const ProviderSettings& settings);

struct ProviderRequest {
  std::string url;                   // parsed and serialised
  std::vector<std::string> headers;  // "name: value"
  std::string body;                  // JSON
};

// Builds the POST request. Throws ipc::CommandError before anything is sent
// when the provider is unknown, the endpoint is not an http(s) URL, the key
// holds control characters, or the key would travel over plain http to a
// host other than this machine.
ProviderRequest build_provider_request(const ProviderSettings& settings, const AiPrompt& prompt, bool stream,
                                       std::optional<int> max_tokens);

}  // namespace quillnest::ai
