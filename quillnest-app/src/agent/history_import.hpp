// The history import: the conversation files recorded as history when
// capture was switched on become notes on request.
#pragma once

#include <string>
#include <vector>

#include "agent/capture_sources.hpp"
#include "state/app_state.hpp"

namespace quillnest::agent {

// The source whose folder holds `path` by whole path names, in table
// order; Claude Code when none does.
const AgentSource& source_of_history_file(const std::string& path);

// Takes the whole backlog out of the store, converts each entry that is an
// existing regular file (whatever its age or recorded size), records its
// size as read before the conversion (also when it failed) and saves
// agent.json, also when there was nothing to do. Answers the written notes
// relative to `root`, in backlog order. Two imports never overlap, and a
// capture pass waits for one; the store's lock is held only to take the
// backlog and to record the sizes.
std::vector<std::string> import_agent_history(SharedAgentStore& shared, const std::string& root);

}  // namespace quillnest::agent
