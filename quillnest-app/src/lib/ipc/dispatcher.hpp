// The one entry through which the page's requests reach the application.
#pragma once

#include <span>

#include "app.hpp"
#include "ipc/command.hpp"
#include "ipc/request.hpp"

namespace quillnest::ipc {

// Every command the dispatcher answers, sorted by name.
std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);

// Runs an application command. False only when the name is not in the
// table; the request is then left unanswered for the caller to reject.
bool dispatch_command(App& app, Request& request);

// Answers any request from a page: built-in commands ("plugin:...") pass the
// window's grants and go to `builtins`; the rest go to dispatch_command.
class BuiltinCommands {
 public:
  virtual ~BuiltinCommands() = default;
  // Carries out a granted built-in. False when this platform has no such command.
  virtual bool run(App& app, Request& request) = 0;
};

void handle_request(App& app, BuiltinCommands& builtins, Request request);

}  // namespace quillnest::ipc
