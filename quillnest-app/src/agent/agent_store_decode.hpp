// Reading agent.json's text into the capture agent's record.
#pragma once

#include <string_view>

#include "agent/agent_store.hpp"

namespace quillnest::agent {

// One JSON object {enabled, offsets, legacy?} (other keys ignored) or an
// array of those values in that order. Throws json::ParseError or
// json::DecodeError; what() is the reader's message.
AgentStore decode_agent_store(std::string_view text);

}  // namespace quillnest::agent
