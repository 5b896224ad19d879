#include "ipc/envelope.hpp"

#include <charconv>

#include "ipc/request.hpp"

namespace quillnest::ipc {

namespace {

// The reader's reason for the first lone surrogate kept in `s`: its three
// bytes start 0xED 0xA0 to 0xAF (leading) or 0xED 0xB0 to 0xBF (trailing).
std::optional<std::string> lone_surrogate_in_text(std::string_view s) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const auto first = static_cast<unsigned char>(s[i]), second = static_cast<unsigned char>(s[i + 1]);
    if (first == 0xED && second >= 0xA0)
      return second < 0xB0 ? "lone leading surrogate in hex escape" : "lone trailing surrogate in hex escape";
  }
  return std::nullopt;
}

std::optional<std::string> lone_surrogate_in(const json::Value& v) {
  if (const std::string* s = v.as_string()) return lone_surrogate_in_text(*s);
  if (const json::Array* a = v.as_array()) {
    for (const json::Value& e : *a)
      if (auto reason = lone_surrogate_in(e)) return reason;
  }
  if (const json::Object* o = v.as_object()) {
    for (const json::Member& m : *o) {
      if (auto reason = lone_surrogate_in_text(m.first)) return reason;
      if (auto reason = lone_surrogate_in(m.second)) return reason;
    }
  }
  return std::nullopt;
}

// Takes the members of the argument object that hold a lone surrogate out
// of it. One whose key holds it is dropped: no command reads such a key.
// False when one is left anywhere else.
bool set_apart_lone_surrogates(json::Value& args, UndecodableArgs& undecodable) {
  json::Object* members = args.as_object();
  if (!members) return !lone_surrogate_in(args);
  json::Object kept;
  for (json::Member& m : *members) {
    if (lone_surrogate_in_text(m.first)) continue;
    if (auto reason = lone_surrogate_in(m.second))
      undecodable.emplace_back(m.first, std::move(*reason));
    else
      kept.push_back(std::move(m));
  }
  *members = std::move(kept);
  return true;
}

}  // namespace

std::optional<CallMessage> split_call_message(std::string_view message) {
  std::uint64_t id = 0;
  const char* end = message.data() + message.size();
  auto [at, error] = std::from_chars(message.data(), end, id);
  if (error != std::errc() || at == message.data() || at == end || *at != ' ') return std::nullopt;
  return CallMessage{id, message.substr(static_cast<std::size_t>(at - message.data()) + 1)};
}

Envelope parse_envelope(std::string_view message) {
  json::Value root;
  std::optional<std::string> strict_error;
  try {
    root = json::parse(message);
  } catch (const json::ParseError& e) {
    // Read again with lone surrogates kept: when that reads, they were the
    // fault, and the arguments that hold them answer for it.
    strict_error = std::string("invalid IPC message: ") + e.what();
    try {
      root = json::parse_keeping_lone_surrogates(message);
    } catch (const json::ParseError&) {
      throw CommandError(*strict_error);
    }
  }
  json::Value* cmd = root.find("cmd");
  if (!cmd || !cmd->is_string()) throw CommandError("invalid IPC message: missing command name");
  if (strict_error && lone_surrogate_in(*cmd)) throw CommandError(*strict_error);
  Envelope out{std::move(*cmd->as_string()), json::Value(json::Object{}), {}};
  if (json::Value* args = root.find("args"); args && !args->is_null()) out.args = std::move(*args);
  if (strict_error && !set_apart_lone_surrogates(out.args, out.undecodable)) throw CommandError(*strict_error);
  return out;
}

}  // namespace quillnest::ipc
