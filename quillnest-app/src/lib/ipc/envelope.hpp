// The message the page's bridge sends: {"cmd": name, "args": {...}}.
#pragma once

#include <string>
#include <string_view>

#include "json/json.hpp"

namespace quillnest::ipc {

struct Envelope {
  std::string command;
  json::Value args;  // an empty object when the message had none
};

// Throws CommandError("invalid IPC message: ...") for a message that is not
// such an object (invalid JSON, lone surrogates, no command name).
Envelope parse_envelope(std::string_view message);

}  // namespace quillnest::ipc
