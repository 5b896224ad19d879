// The commands of the update check and the usage statistics.
#pragma once

#include <span>

#include "ipc/command.hpp"

namespace quillnest::online {

std::span<const ipc::CommandSpec> online_commands();

}  // namespace quillnest::online
