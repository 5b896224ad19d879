/*
 * Connects the capture agent to the command layer: a constant table pairs each command name with
 * its handler and the way it is run. Handlers work on the shared App state and answer with JSON
 * text, while failures leave as exceptions.
 */
#include "agent/agent_commands.hpp"

#include <exception>

#include "agent/agent_status.hpp"
#include "agent/agent_switch.hpp"
#include "agent/history_import.hpp"
#include "app.hpp"
#include "json/json.hpp"
#include "vault/workspace.hpp"

namespace quillnest::agent {

namespace {

std::string agent_status(App& app, const ipc::Args&) { return write_agent_status(agent_status_snapshot(app.state)); }

// Answers with a snapshot taken after the switch, so the caller needs no second request to see the
// new state.
std::string agent_set_enabled(App& app, const ipc::Args& args) {
  set_capture_enabled(app.state, args.boolean("enabled"));
  return write_agent_status(agent_status_snapshot(app.state));
}

std::string agent_import_history(App& app, const ipc::Args&) {
  std::string root = vault::resolve_workspace_root();  // its VaultError is the rejection
  std::vector<std::string> notes;
  try {
    // Only the import sits in the try block, so the prefix below is not added to a workspace
    // error.
    notes = import_agent_history(*app.state.agent_store, root);
  } catch (const std::exception& e) {
    throw ipc::CommandError(std::string("导入任务失败: ") + e.what());
  }
  json::Array answer(notes.begin(), notes.end());
  return json::to_string(json::Value(std::move(answer)));
}

constexpr ipc::CommandSpec kCommands[] = {
    {"agent_import_history", ipc::CommandKind::Blocking, agent_import_history},
    {"agent_set_enabled", ipc::CommandKind::Async, agent_set_enabled},
    {"agent_status", ipc::CommandKind::Async, agent_status},
};

}  // namespace

std::span<const ipc::CommandSpec> agent_commands() { return kCommands; }

}  // namespace quillnest::agent
