// The capture agent's saved state, kept in agent.json.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillnest::agent {

// Looks up path texts by view, without a copy.
struct PathTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct AgentStore {
  bool enabled = false;
  // Conversation file path -> bytes already captured. A pass looks up every
  // file in it: hashed, not ordered.
  std::unordered_map<std::string, std::uint64_t, PathTextHash, std::equal_to<>> offsets;
  // Conversation files present when capture was first switched on.
  std::vector<std::string> legacy;
};

}  // namespace quillnest::agent
