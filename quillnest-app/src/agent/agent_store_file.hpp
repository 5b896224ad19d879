// Where agent.json lives, and reading it once at start.
#pragma once

#include <string>

#include "agent/agent_store.hpp"

namespace quillnest::agent {

inline constexpr const char* kAgentStoreFile = "agent.json";

// local_app_dir/agent.json; nothing is created. Throws std::runtime_error
// "应用数据目录不可用: {}" when the folder cannot be resolved.
std::string agent_store_path();

// The record in agent.json, or the default store when the folder is
// unresolvable or the file is missing, unreadable or not UTF-8 (silently),
// or does not decode (with a warning). Never writes the file.
AgentStore load_agent_store();

}  // namespace quillnest::agent
