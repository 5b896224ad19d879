// The bodies of the vault's commands, gathered by vault_commands.cpp.
#pragma once

#include <string>

#include "app.hpp"
#include "ipc/args.hpp"

namespace quillnest::vault {

// workspace_commands.cpp
std::string workspace_get(App& app, const ipc::Args& args);
std::string workspace_set(App& app, const ipc::Args& args);
std::string vault_list(App& app, const ipc::Args& args);

// note_commands.cpp
std::string note_create(App& app, const ipc::Args& args);
std::string folder_create(App& app, const ipc::Args& args);
std::string note_rename(App& app, const ipc::Args& args);
std::string note_move(App& app, const ipc::Args& args);
std::string folder_move(App& app, const ipc::Args& args);
std::string note_adopt(App& app, const ipc::Args& args);
std::string note_delete(App& app, const ipc::Args& args);
std::string folder_delete(App& app, const ipc::Args& args);

// image_commands.cpp
std::string image_save(App& app, const ipc::Args& args);
std::string image_read(App& app, const ipc::Args& args);

// desktop_commands.cpp
std::string workspace_reveal(App& app, const ipc::Args& args);
std::string attachment_open(App& app, const ipc::Args& args);

}  // namespace quillnest::vault
