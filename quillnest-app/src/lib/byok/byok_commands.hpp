// The commands that keep the AI provider settings.
#pragma once

#include <span>

#include "ipc/command.hpp"

namespace quillnest::byok {

std::span<const ipc::CommandSpec> byok_commands();

}  // namespace quillnest::byok
