// Strict JSON reading and compact writing.
//
// The reader keeps object members in document order and keeps duplicate keys,
// so that typed decoding (decode.hpp) can refuse a doubled field the way a
// record reader must. Numbers keep their integer form when they have one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillnest::json {

struct Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

struct Null {};

struct Value {
  // Integers that fit u64 are unsigned, negative ones that fit i64 are signed,
  // everything else is a double (as a JSON number reader conventionally does).
  std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data;

  Value() = default;
  Value(Null) {}
  Value(bool b) : data(b) {}
  Value(std::uint64_t n) : data(n) {}
  Value(std::int64_t n) : data(n) {}
  Value(double d) : data(d) {}
  Value(std::string s) : data(std::move(s)) {}
  Value(const char* s) : data(std::string(s)) {}
  Value(Array a) : data(std::move(a)) {}
  Value(Object o) : data(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<Null>(data); }
  bool is_bool() const { return std::holds_alternative<bool>(data); }
  bool is_string() const { return std::holds_alternative<std::string>(data); }
  bool is_array() const { return std::holds_alternative<Array>(data); }
  bool is_object() const { return std::holds_alternative<Object>(data); }
  bool is_number() const {
    return std::holds_alternative<std::uint64_t>(data) || std::holds_alternative<std::int64_t>(data) ||
           std::holds_alternative<double>(data);
  }

  const std::string* as_string() const { return std::get_if<std::string>(&data); }
  std::string* as_string() { return std::get_if<std::string>(&data); }
  const Array* as_array() const { return std::get_if<Array>(&data); }
  Array* as_array() { return std::get_if<Array>(&data); }
  const Object* as_object() const { return std::get_if<Object>(&data); }
  Object* as_object() { return std::get_if<Object>(&data); }

  // First member with this key, or null when absent (or not an object).
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
};

// A syntax error, with the position in the text ("... at line L column C").
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses exactly one JSON value surrounded by optional JSON white space.
// Refuses a byte-order mark, trailing data, invalid UTF-8, lone surrogate
// escapes and arrays and objects nested deeper than `max_depth` levels.
Value parse(std::string_view text, int max_depth = 128);

// The same, but a lone surrogate escape is kept as the three bytes its code
// unit would take, so that a string holding one is not valid UTF-8 and can
// be told from every other. For the IPC envelope only, which sets such
// arguments apart before anything reads them.
Value parse_keeping_lone_surrogates(std::string_view text);

// Appends `s` as a JSON string literal (quotes included) to `out`.
void write_string(std::string& out, std::string_view s);
// Compact serialisation of a value, members in stored order.
void write(std::string& out, const Value& v);
std::string to_string(const Value& v);
std::string quote(std::string_view s);

}  // namespace quillnest::json
