// The export's IPC command, `doc_export`.
#pragma once

#include <span>

#include "ipc/command.hpp"

namespace quillnest::vault {

std::span<const ipc::CommandSpec> export_commands();

}  // namespace quillnest::vault
