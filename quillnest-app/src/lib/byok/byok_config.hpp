// The AI provider settings record and its JSON forms: the `cfg` argument of
// byok_config_save, the compact text written to byok.json, and the strict
// reading of that file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace quillnest::byok {

struct ByokConfig {
  std::string provider;
  std::string api_key;
  std::string model;
  std::string local_base_url;
  bool enabled = false;
  bool send_preview = true;
};

// Field names in field order, as JSON carries them.
inline constexpr std::string_view kFieldNames[6] = {"provider",     "apiKey",  "model",
                                                    "localBaseUrl", "enabled", "sendPreview"};

// Decodes the argument: an object (members examined in byte order of their
// names: a wrong type first, then the first missing field in field order) or
// an array of six values. Throws json::DecodeError with the cause.
ByokConfig decode_byok_argument(const json::Value& cfg);

// Whether a key stored with `saved` may stay with `next`: the same provider
// and, where the record names the provider's address (a custom endpoint, a
// local server), the same address. A key never goes to another endpoint.
bool same_key_destination(const ByokConfig& saved, const ByokConfig& next);

// "{" + the six members in field order + "}", compact, no line end.
std::string write_byok_config(const ByokConfig& cfg);

// The record held by the whole text of byok.json, or none when the text is
// anything else (see byok_reader.cpp for the rules).
std::optional<ByokConfig> read_byok_text(std::string_view text);

}  // namespace quillnest::byok
