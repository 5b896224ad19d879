#include "ipc/command_modules.hpp"

#include "shell/shell_commands.hpp"

namespace quillnest::ipc {

std::span<const CommandModule> command_modules() {
  static constexpr CommandModule modules[] = {
      shell::shell_commands,
  };
  return modules;
}

}  // namespace quillnest::ipc
