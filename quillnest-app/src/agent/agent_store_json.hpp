// agent.json's text: reading it into the capture agent's record, and the
// record written back.
#pragma once

#include <string>
#include <string_view>

#include "agent/agent_store.hpp"

namespace quillnest::agent {

// One JSON object {enabled, offsets, legacy?} (other keys ignored) or an
// array of those values in that order. Throws json::ParseError or
// json::DecodeError; what() is the reader's message.
AgentStore decode_agent_store(std::string_view text);

// The compact form {"enabled":..,"offsets":{..},"legacy":[..]}.
std::string encode_agent_store(const AgentStore& store);

}  // namespace quillnest::agent
