#include "shell/shell_commands.hpp"

#include "shell/open_external.hpp"
#include "shell/welcome_seed.hpp"

namespace quillnest::shell {

namespace {

std::string welcome_seed(App&, const ipc::Args&) {
  auto note = seed_welcome_note();
  return note ? ipc::path_answer(*note) : "null";
}

std::string open_external_command(App&, const ipc::Args& args) {
  open_external(args.string("raw"));
  return "null";
}

// The AI requests take the native path (the byok_ commands).
std::string ai_capabilities(App&, const ipc::Args&) { return "true"; }

constexpr ipc::CommandSpec kCommands[] = {
    {"ai_capabilities", ipc::CommandKind::Inline, ai_capabilities},
    {"open_external", ipc::CommandKind::Inline, open_external_command},
    {"welcome_seed", ipc::CommandKind::Inline, welcome_seed},
};

}  // namespace

std::span<const ipc::CommandSpec> shell_commands() { return kCommands; }

}  // namespace quillnest::shell
