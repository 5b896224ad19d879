#include "shell/shell_commands.hpp"

namespace quillnest::shell {

namespace {

// The AI requests are not served natively yet.
std::string ai_capabilities(App&, const ipc::Args&) { return "false"; }

constexpr ipc::CommandSpec kCommands[] = {
    {"ai_capabilities", ipc::CommandKind::Inline, ai_capabilities},
};

}  // namespace

std::span<const ipc::CommandSpec> shell_commands() { return kCommands; }

}  // namespace quillnest::shell
