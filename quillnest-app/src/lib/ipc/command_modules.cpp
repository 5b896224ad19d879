#include "ipc/command_modules.hpp"

#include "agent/agent_commands.hpp"
#include "ai/ai_commands.hpp"
#include "byok/byok_commands.hpp"
#include "clip/clip_commands.hpp"
#include "documents/document_commands.hpp"
#include "online/online_commands.hpp"
#include "shell/shell_commands.hpp"
#include "vault/export/export_commands.hpp"
#include "vault/vault_commands.hpp"

namespace quillnest::ipc {

std::span<const CommandModule> command_modules() {
  static constexpr CommandModule modules[] = {
      agent::agent_commands,
      ai::ai_commands,
      byok::byok_commands,
      clip::clip_commands,
      documents::document_commands,
      online::online_commands,
      shell::shell_commands,
      vault::export_commands,
      vault::vault_commands,
  };
  return modules;
}

}  // namespace quillnest::ipc
