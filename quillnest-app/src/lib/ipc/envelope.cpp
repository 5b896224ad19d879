#include "ipc/envelope.hpp"

#include <charconv>

#include "ipc/request.hpp"

namespace quillnest::ipc {

std::optional<CallMessage> split_call_message(std::string_view message) {
  std::uint64_t id = 0;
  const char* end = message.data() + message.size();
  auto [at, error] = std::from_chars(message.data(), end, id);
  if (error != std::errc() || at == message.data() || at == end || *at != ' ') return std::nullopt;
  return CallMessage{id, message.substr(static_cast<std::size_t>(at - message.data()) + 1)};
}

Envelope parse_envelope(std::string_view message) {
  try {
    json::Value root = json::parse(message);
    json::Value* cmd = root.find("cmd");
    if (!cmd || !cmd->is_string()) throw CommandError("invalid IPC message: missing command name");
    Envelope out{std::move(*cmd->as_string()), json::Value(json::Object{})};
    if (json::Value* args = root.find("args"); args && !args->is_null()) out.args = std::move(*args);
    return out;
  } catch (const json::ParseError& e) {
    throw CommandError(std::string("invalid IPC message: ") + e.what());
  }
}

}  // namespace quillnest::ipc
