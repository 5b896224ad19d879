// Where capture stands, as the settings panel shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app.hpp"

namespace quillnest::agent {

struct AgentSourceStatus {
  std::string key;
  std::string name;
  bool ready = false;       // the source's folder is a directory (links followed)
  std::uint64_t files = 0;  // its conversation files; 0 when not ready
};

struct AgentStatus {
  bool enabled = false;
  bool ready = false;  // some source is ready
  // With no source ready 0; with capture on, the history files that still
  // exist; with capture off, the files holding bytes not yet captured.
  std::uint64_t pending = 0;
  std::vector<AgentSourceStatus> sources;  // one per source, in table order
};

// Reads the switch (and the history, when on) under the store's lock, walks
// the sources without it, and with capture off compares the walked sizes
// with the recorded ones under the lock again: no copy of the record.
AgentStatus agent_status_snapshot(AppState& state);

// The compact JSON object {"enabled","ready","pending","sources":[{"key",
// "name","ready","files"}]}, keys in that order.
std::string write_agent_status(const AgentStatus& status);

}  // namespace quillnest::agent
