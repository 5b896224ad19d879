// Typed decoding of parsed JSON with the texts the program shows:
// "invalid type: {}, expected {}", "invalid value: {}, expected {}",
// "missing field `{}`", "duplicate field `{}`", "invalid length {}, expected {}".
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace quillnest::json {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A string named in an error is cut after this many characters, with "…".
inline constexpr std::size_t kQuotedChars = 200;

// How a value is named in an error: `integer `5``, `string "a"`, `map`, ...
std::string describe(const Value& v);

[[noreturn]] void invalid_type(const Value& found, std::string_view expected);

const std::string& expect_string(const Value& v, std::string_view expected = "a string");
// Moves the string out of `v` (large payload strings are not copied).
std::string take_string(Value& v, std::string_view expected = "a string");
bool expect_bool(const Value& v);
std::uint32_t expect_u32(const Value& v);
std::uint64_t expect_u64(const Value& v);
const Array& expect_array(const Value& v, std::string_view expected = "a sequence");
Array& expect_array(Value& v, std::string_view expected = "a sequence");
const Object& expect_map(const Value& v, std::string_view expected = "a map");

// The fields of one record, from a JSON object (by name; unknown keys are
// ignored, a known key given twice is refused) or from a JSON array (by
// position, as compact record encodings allow).
class RecordFields {
 public:
  // `record` names the record in errors, e.g. "struct AgentStore".
  RecordFields(Value& v, std::string_view record, std::initializer_list<std::string_view> names);

  Value* get(size_t field) { return slots_[field]; }
  Value& required(size_t field);

  // Held in place: a request can decode thousands of small records.
  static constexpr size_t kMaxFields = 8;

 private:
  size_t count_;
  std::array<std::string_view, kMaxFields> names_;
  std::array<Value*, kMaxFields> slots_{};
};

}  // namespace quillnest::json
