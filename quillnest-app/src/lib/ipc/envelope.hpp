// The message the page's bridge sends for one call: the call's number, a
// space, then {"cmd": name, "args": {...}}. The number comes first and
// outside the JSON, so that even a call whose JSON is refused is answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/request.hpp"
#include "json/json.hpp"

namespace quillnest::ipc {

struct CallMessage {
  std::uint64_t id;
  std::string_view envelope;  // the JSON after the number
};

// None when the message does not start with a call number and a space: such
// a message cannot be answered.
std::optional<CallMessage> split_call_message(std::string_view message);

struct Envelope {
  std::string command;
  json::Value args;  // an empty object when the message had none
  // Members of the argument object that held a lone surrogate, taken out of it.
  UndecodableArgs undecodable;
};

// Throws CommandError("invalid IPC message: ...") for a message that is not
// such an object (invalid JSON, no command name, a lone surrogate outside
// the arguments).
Envelope parse_envelope(std::string_view message);

}  // namespace quillnest::ipc
