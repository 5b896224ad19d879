/*
 * Turns the text of agent.json into a store in two stages: the text is parsed into a JSON tree,
 * then the record's fields are picked out and checked one by one. A failure in either stage leaves
 * as an exception, so the caller never gets a half-filled store.
 */
#include "agent/agent_store_decode.hpp"

#include "json/decode.hpp"
#include "json/json.hpp"

namespace quillnest::agent {

namespace {

constexpr std::string_view kRecord = "struct AgentStore";

std::map<std::string, std::uint64_t> decode_offsets(const json::Value& v) {
  std::map<std::string, std::uint64_t> offsets;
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
  // The numbers passed to required and get below are positions in this list, so both must change
  // together.
  json::RecordFields fields(v, kRecord, {"enabled", "offsets", "legacy"});
  AgentStore store;
  store.enabled = json::expect_bool(fields.required(0));
  store.offsets = decode_offsets(fields.required(1));
  if (json::Value* legacy = fields.get(2)) store.legacy = decode_legacy(*legacy);
  return store;
}

}  // namespace quillnest::agent
