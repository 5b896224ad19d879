// Reading a command's arguments, with the framework's texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ipc/request.hpp"
#include "json/decode.hpp"

namespace quillnest::ipc {

class Args {
 public:
  // `body` is the request's argument object, or null for a bytes payload;
  // `undecodable`, the arguments set apart from it (none when null).
  Args(std::string_view command, json::Value* body, const UndecodableArgs* undecodable = nullptr)
      : command_(command), body_(body), undecodable_(undecodable) {}

  std::string string(std::string_view key) const;
  // A path argument (the expectation in errors reads "path string").
  std::string path(std::string_view key) const;
  bool boolean(std::string_view key) const;
  // Absent or null: not given; any other value must be a string.
  std::optional<std::string> optional_string(std::string_view key) const;

  // The raw value of a required key, for records and arrays; decode it inside
  // `decode_field` so that its errors carry the invalid-args text.
  json::Value& value(std::string_view key) const;
  json::Value* optional_value(std::string_view key) const;

  template <class F>
  auto decode_field(std::string_view key, F&& decode) const -> decltype(decode(std::declval<json::Value&>())) {
    json::Value& v = value(key);
    try {
      return decode(v);
    } catch (const json::DecodeError& e) {
      throw invalid(key, e.what());
    }
  }

  CommandError invalid(std::string_view key, std::string_view reason) const;

 private:
  json::Value* lookup(std::string_view key) const;

  std::string command_;
  json::Value* body_;
  const UndecodableArgs* undecodable_;
};

// A path as an answer: a JSON string, or the framework's error when the path
// is not valid Unicode.
std::string path_answer(const std::string& path);

}  // namespace quillnest::ipc
