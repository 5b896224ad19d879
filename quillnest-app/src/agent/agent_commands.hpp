// The capture agent's commands: agent_status, agent_set_enabled and
// agent_import_history.
#pragma once

#include <span>

#include "ipc/command.hpp"

namespace quillnest::agent {

std::span<const ipc::CommandSpec> agent_commands();

}  // namespace quillnest::agent
