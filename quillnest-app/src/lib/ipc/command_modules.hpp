// The command lists of the subsystems, gathered into the dispatcher's table.
#pragma once

#include <span>

#include "ipc/command.hpp"

namespace quillnest::ipc {

using CommandModule = std::span<const CommandSpec> (*)();

std::span<const CommandModule> command_modules();

}  // namespace quillnest::ipc
