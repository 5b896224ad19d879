// The bodies of the vault's commands, gathered by vault_commands.cpp.
#pragma once

#include <string>

#include "app.hpp"
#include "ipc/args.hpp"

namespace quillnest::vault {

std::string workspace_get(App& app, const ipc::Args& args);
std::string workspace_set(App& app, const ipc::Args& args);
std::string vault_list(App& app, const ipc::Args& args);

}  // namespace quillnest::vault
