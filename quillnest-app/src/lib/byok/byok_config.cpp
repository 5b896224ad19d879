#include "byok/byok_config.hpp"

#include <map>

#include "json/decode.hpp"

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
    // As a map keyed by name: byte order, and a name given twice keeps its last value.
    std::map<std::string_view, const json::Value*> members;
    for (const json::Member& m : *o) members[m.first] = &m.second;
    for (const auto& [name, value] : members) {
      int field = field_index(name);
      if (field < 0) continue;
      check_type(static_cast<size_t>(field), *value);
      slots[field] = value;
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
