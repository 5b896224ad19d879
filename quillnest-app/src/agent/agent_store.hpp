// The capture agent's saved state, kept in agent.json.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quillnest::agent {

struct AgentStore {
  bool enabled = false;
  // Conversation file path -> bytes already captured.
  std::map<std::string, std::uint64_t> offsets;
  // Conversation files present when capture was first switched on.
  std::vector<std::string> legacy;
};

}  // namespace quillnest::agent
