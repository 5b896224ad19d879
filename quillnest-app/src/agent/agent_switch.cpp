/*
 * Changes the capture setting in short locked steps, with the slow folder listing between them:
 * decide whether a history is needed, list it, then check again and commit. The in-memory store
 * changes first, then the switch the capture thread watches, then the file.
 */
#include "agent/agent_switch.hpp"

#include <mutex>
#include <string>
#include <vector>

#include "agent/agent_store_file.hpp"
#include "agent/capture_sources.hpp"
#include "log/log.hpp"
#include "vault/paths.hpp"

namespace quillnest::agent {

void set_capture_enabled(AppState& state, bool enabled) {
  SharedAgentStore& shared = *state.agent_store;
  bool record_history;
  {
    std::lock_guard lock(shared.lock);
    // A backlog still waiting for its import is kept, not listed anew.
    record_history = !shared.store.enabled && enabled && shared.store.legacy.empty();
  }
  std::vector<std::string> history;
  if (record_history) {
    std::vector<ConversationFile> files;
    list_agent_sessions(files);
    history.reserve(files.size());
    for (const ConversationFile& f : files) history.push_back(vault::path_to_string_lossy(f.path));
  }
  {
    // Decided again: of two overlapping switch-ons only the first changes anything.
    std::lock_guard lock(shared.lock);
    if (shared.store.enabled == enabled) return;
    if (enabled && !history.empty()) shared.store.legacy = std::move(history);
    shared.store.enabled = enabled;
  }
  // Set only after legacy is filled, so that a pass started by the switch already finds the
  // history files excluded.
  state.capture_switch.set(enabled);
  std::lock_guard lock(shared.lock);
  save_agent_store(shared);
  log::info(log::kAgentTarget, std::string("对话收集开关: ") + (enabled ? "true" : "false"));
}

}  // namespace quillnest::agent
