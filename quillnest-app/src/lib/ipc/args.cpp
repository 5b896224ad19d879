#include "ipc/args.hpp"

#include "text/utf8.hpp"

namespace quillnest::ipc {

CommandError Args::invalid(std::string_view key, std::string_view reason) const {
  return CommandError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(reason));
}

json::Value* Args::lookup(std::string_view key) const {
  if (!body_) {
    throw invalid(key, "command " + command_ + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
  }
  if (undecodable_) {
    for (const auto& [name, reason] : *undecodable_)
      if (name == key) throw invalid(key, reason);
  }
  return body_->find(key);
}

json::Value& Args::value(std::string_view key) const {
  json::Value* v = lookup(key);
  if (!v) throw invalid(key, "command " + command_ + " missing required key " + std::string(key));
  return *v;
}

json::Value* Args::optional_value(std::string_view key) const {
  json::Value* v = lookup(key);
  return v && !v->is_null() ? v : nullptr;
}

std::string Args::string(std::string_view key) const {
  return decode_field(key, [](json::Value& v) { return json::expect_string(v); });
}

std::string Args::path(std::string_view key) const {
  return decode_field(key, [](json::Value& v) { return json::expect_string(v, "path string"); });
}

bool Args::boolean(std::string_view key) const {
  return decode_field(key, [](json::Value& v) { return json::expect_bool(v); });
}

std::optional<std::string> Args::optional_string(std::string_view key) const {
  json::Value* v = optional_value(key);
  if (!v) return std::nullopt;
  try {
    return json::expect_string(*v);
  } catch (const json::DecodeError& e) {
    throw invalid(key, e.what());
  }
}

std::string path_answer(const std::string& path) {
  if (!text::is_valid_utf8(path)) throw CommandError("JSON error: path contains invalid UTF-8 characters");
  return json::quote(path);
}

}  // namespace quillnest::ipc
