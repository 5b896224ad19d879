/*
 * Converts the capture agent's record between agent.json text and AgentStore. Decoding parses the
 * whole text into one json::Value, lets RecordFields find the three members in either accepted
 * form, and passes offsets and legacy to their own helpers. Encoding builds no JSON value: it
 * appends to a single string, so the key order and punctuation are fixed by the literals there.
 */
#include "agent/agent_store_json.hpp"

#include <utility>

#include "json/decode.hpp"
#include "json/json.hpp"

namespace quillnest::agent {

namespace {

constexpr std::string_view kRecord = "struct AgentStore";

decltype(AgentStore::offsets) decode_offsets(const json::Value& v) {
  decltype(AgentStore::offsets) offsets;
  // A key given twice keeps its last value.
  for (const json::Member& m : json::expect_map(v)) offsets[m.first] = json::expect_u64(m.second);
  return offsets;
}

std::vector<std::string> decode_legacy(json::Value& v) {
  std::vector<std::string> legacy;
  for (json::Value& item : json::expect_array(v)) legacy.push_back(json::take_string(item));
  return legacy;
}

}  // namespace

AgentStore decode_agent_store(std::string_view text) {
  json::Value v = json::parse(text);
  // The array form needs at least enabled and offsets.
  if (const json::Array* a = v.as_array(); a && a->size() < 2)
    throw json::DecodeError("invalid length " + std::to_string(a->size()) + ", expected " + std::string(kRecord) +
                            " with 3 elements");
  // The numbers given to required() and get() are positions in this name list, so a name moved
  // here has to move there too.
  json::RecordFields fields(v, kRecord, {"enabled", "offsets", "legacy"});
  AgentStore store;
  store.enabled = json::expect_bool(fields.required(0));
  store.offsets = decode_offsets(fields.required(1));
  // A missing legacy is no error; the store then keeps its default.
  if (json::Value* legacy = fields.get(2)) store.legacy = decode_legacy(*legacy);
  return store;
}

std::string encode_agent_store(const AgentStore& store) {
  std::string out = store.enabled ? R"({"enabled":true,"offsets":{)" : R"({"enabled":false,"offsets":{)";
  bool first = true;
  for (const auto& [path, size] : store.offsets) {
    // exchange() yields the old flag, so the first entry gets no comma: two entries give
    // "a":1,"b":2.
    if (!std::exchange(first, false)) out += ',';
    json::write_string(out, path);
    out += ':';
    out += std::to_string(size);
  }
  out += R"(},"legacy":[)";
  // The flag is shared by both loops; without this reset, legacy would start with a comma after
  // non-empty offsets.
  first = true;
  for (const std::string& path : store.legacy) {
    if (!std::exchange(first, false)) out += ',';
    json::write_string(out, path);
  }
  out += "]}";
  return out;
}

}  // namespace quillnest::agent
