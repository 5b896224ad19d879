// The vault's IPC commands, for the dispatcher's table.
#pragma once

#include <span>

#include "ipc/command.hpp"

namespace quillnest::vault {

std::span<const ipc::CommandSpec> vault_commands();

}  // namespace quillnest::vault
