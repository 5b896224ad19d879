// Where agent.json lives, and reading it once at start.
#pragma once

#include <string>

#include "agent/agent_store.hpp"
#include "state/app_state.hpp"

namespace quillnest::agent {

inline constexpr const char* kAgentStoreFile = "agent.json";

// local_app_dir/agent.json; nothing is created. Throws std::runtime_error
// "应用数据目录不可用: {}" when the folder cannot be resolved.
std::string agent_store_path();

// Writes the record to agent.json through the atomic write, creating the
// folder when missing; the caller holds the store's lock. A failure is
// logged as a warning and answered false; the file then keeps its previous
// content (nothing at all is logged when the folder cannot be resolved).
bool save_agent_store(const AgentStore& store);
// The same for the shared record, remembering whether the file now lacks
// changes; the caller holds `shared.lock`.
void save_agent_store(SharedAgentStore& shared);

// The record in agent.json, or the default store when the folder is
// unresolvable or the file is missing, unreadable or not UTF-8 (silently),
// or does not decode (with a warning). Never writes the file.
AgentStore load_agent_store();

}  // namespace quillnest::agent
