#include "vault/vault_commands.hpp"

#include "vault/command_bodies.hpp"

namespace quillnest::vault {

namespace {

using ipc::CommandKind;

constexpr ipc::CommandSpec kCommands[] = {
    {"vault_list", CommandKind::Blocking, vault_list},
    {"workspace_get", CommandKind::Synchronous, workspace_get},
    {"workspace_set", CommandKind::Synchronous, workspace_set},
    {"workspace_reveal", CommandKind::Inline, workspace_reveal},
    {"note_create", CommandKind::Inline, note_create},
    {"folder_create", CommandKind::Inline, folder_create},
    {"note_rename", CommandKind::Synchronous, note_rename},
    {"note_move", CommandKind::Synchronous, note_move},
    {"folder_move", CommandKind::Synchronous, folder_move},
    {"note_adopt", CommandKind::Synchronous, note_adopt},
    {"note_delete", CommandKind::Synchronous, note_delete},
    {"folder_delete", CommandKind::Synchronous, folder_delete},
    {"image_save", CommandKind::Synchronous, image_save},
    {"image_read", CommandKind::Synchronous, image_read},
    {"attachment_open", CommandKind::Inline, attachment_open},
};

}  // namespace

std::span<const ipc::CommandSpec> vault_commands() { return kCommands; }

}  // namespace quillnest::vault
