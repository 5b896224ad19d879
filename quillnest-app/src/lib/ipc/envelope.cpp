#include "ipc/envelope.hpp"

#include "ipc/request.hpp"

namespace quillnest::ipc {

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
