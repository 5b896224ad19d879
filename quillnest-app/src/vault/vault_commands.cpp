#include "vault/vault_commands.hpp"

#include "vault/command_bodies.hpp"

namespace quillnest::vault {

namespace {

using ipc::CommandKind;

constexpr ipc::CommandSpec kCommands[] = {
    {"vault_list", CommandKind::Blocking, vault_list},
    {"workspace_get", CommandKind::Synchronous, workspace_get},
    {"workspace_set", CommandKind::Synchronous, workspace_set},
};

}  // namespace

std::span<const ipc::CommandSpec> vault_commands() { return kCommands; }

}  // namespace quillnest::vault
