// Commands the shell answers itself.
#pragma once

#include <span>

#include "ipc/command.hpp"

namespace quillnest::shell {

std::span<const ipc::CommandSpec> shell_commands();

}  // namespace quillnest::shell
