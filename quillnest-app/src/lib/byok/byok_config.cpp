#include "byok/byok_config.hpp"

#include <algorithm>
#include <vector>

#include "json/decode.hpp"
#include "vault/white_space.hpp"

namespace quillnest::byok {

namespace {

constexpr size_t kFieldCount = 6;
constexpr size_t kTextFields = 4;  // the first four are strings, the last two booleans

void check_type(size_t field, const json::Value& v) {
  if (field < kTextFields)
    json::expect_string(v);
  else
    json::expect_bool(v);
}

ByokConfig from_slots(const json::Value* const (&slots)[kFieldCount]) {
  ByokConfig cfg;
  cfg.provider = *slots[0]->as_string();
  cfg.api_key = *slots[1]->as_string();
  cfg.model = *slots[2]->as_string();
  cfg.local_base_url = *slots[3]->as_string();
  cfg.enabled = std::get<bool>(slots[4]->data);
  cfg.send_preview = std::get<bool>(slots[5]->data);
  return cfg;
}

int field_index(std::string_view name) {
  for (size_t i = 0; i < kFieldCount; ++i)
    if (kFieldNames[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

ByokConfig decode_byok_argument(const json::Value& cfg) {
  const json::Value* slots[kFieldCount] = {};
  if (const json::Object* o = cfg.as_object()) {
    // In byte order of their names; a name given twice is met twice.
    std::vector<const json::Member*> members;
    members.reserve(o->size());
    for (const json::Member& m : *o) members.push_back(&m);
    std::stable_sort(members.begin(), members.end(),
                     [](const json::Member* a, const json::Member* b) { return a->first < b->first; });
    for (const json::Member* m : members) {
      int field = field_index(m->first);
      if (field < 0) continue;
      if (slots[field]) throw json::DecodeError("duplicate field `" + m->first + "`");
      check_type(static_cast<size_t>(field), m->second);
      slots[field] = &m->second;
    }
    for (size_t i = 0; i < kFieldCount; ++i)
      if (!slots[i]) throw json::DecodeError("missing field `" + std::string(kFieldNames[i]) + "`");
    return from_slots(slots);
  }
  if (const json::Array* a = cfg.as_array()) {
    for (size_t i = 0; i < a->size() && i < kFieldCount; ++i) {
      check_type(i, (*a)[i]);
      slots[i] = &(*a)[i];
    }
    if (a->size() < kFieldCount)
      throw json::DecodeError("invalid length " + std::to_string(a->size()) +
                              ", expected struct ByokConfig with 6 elements");
    if (a->size() > kFieldCount)
      throw json::DecodeError("invalid length " + std::to_string(a->size()) + ", expected fewer elements in array");
    return from_slots(slots);
  }
  json::invalid_type(cfg, "struct ByokConfig");
}

bool same_key_destination(const ByokConfig& saved, const ByokConfig& next) {
  if (saved.provider != next.provider) return false;
  // These three are reached at their own fixed hosts.
  for (std::string_view fixed : {"anthropic", "openai", "openrouter"})
    if (next.provider == fixed) return true;
  return vault::trim_white_space(saved.local_base_url) == vault::trim_white_space(next.local_base_url);
}

std::string write_byok_config(const ByokConfig& cfg) {
  std::string out = "{";
  auto text = [&](size_t field, const std::string& value) {
    if (field) out += ',';
    json::write_string(out, kFieldNames[field]);
    out += ':';
    json::write_string(out, value);
  };
  auto flag = [&](size_t field, bool value) {
    out += ',';
    json::write_string(out, kFieldNames[field]);
    out += value ? ":true" : ":false";
  };
  text(0, cfg.provider);
  text(1, cfg.api_key);
  text(2, cfg.model);
  text(3, cfg.local_base_url);
  flag(4, cfg.enabled);
  flag(5, cfg.send_preview);
  out += '}';
  return out;
}

}  // namespace quillnest::byok
