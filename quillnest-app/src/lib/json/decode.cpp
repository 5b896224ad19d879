#include "json/decode.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "text/utf8.hpp"

namespace quillnest::json {

namespace {

std::string format_double(double d) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, r.ptr - buf);
  if (s.find_first_of(".eE") == std::string::npos && s.find_first_of("0123456789") != std::string::npos) s += ".0";
  return s;
}

// A string as a debug literal: quoted, with quotes, backslashes and control
// characters escaped, and cut after kQuotedChars characters: an error text
// goes back to the page, however large the value it names.
std::string debug_string(std::string_view value) {
  const std::string s = text::shortened(value, kQuotedChars);
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char* hex = "0123456789abcdef";
          out += "\\u{";
          if (c >= 16) out += hex[c >> 4];
          out += hex[c & 15];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string describe(const Value& v) {
  struct Visitor {
    std::string operator()(Null) const { return "null"; }
    std::string operator()(bool b) const { return std::string("boolean `") + (b ? "true" : "false") + "`"; }
    std::string operator()(std::uint64_t n) const { return "integer `" + std::to_string(n) + "`"; }
    std::string operator()(std::int64_t n) const { return "integer `" + std::to_string(n) + "`"; }
    std::string operator()(double d) const { return "floating point `" + format_double(d) + "`"; }
    std::string operator()(const std::string& s) const { return "string " + debug_string(s); }
    std::string operator()(const Array&) const { return "sequence"; }
    std::string operator()(const Object&) const { return "map"; }
  };
  return std::visit(Visitor{}, v.data);
}

void invalid_type(const Value& found, std::string_view expected) {
  throw DecodeError("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

const std::string& expect_string(const Value& v, std::string_view expected) {
  if (const std::string* s = v.as_string()) return *s;
  invalid_type(v, expected);
}

std::string take_string(Value& v, std::string_view expected) {
  if (std::string* s = v.as_string()) return std::move(*s);
  invalid_type(v, expected);
}

bool expect_bool(const Value& v) {
  if (const bool* b = std::get_if<bool>(&v.data)) return *b;
  invalid_type(v, "a boolean");
}

std::uint64_t expect_u64(const Value& v) {
  if (const auto* u = std::get_if<std::uint64_t>(&v.data)) return *u;
  if (std::holds_alternative<std::int64_t>(v.data))
    throw DecodeError("invalid value: " + describe(v) + ", expected u64");
  invalid_type(v, "u64");
}

std::uint32_t expect_u32(const Value& v) {
  if (const auto* u = std::get_if<std::uint64_t>(&v.data)) {
    if (*u <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(*u);
    throw DecodeError("invalid value: " + describe(v) + ", expected u32");
  }
  if (std::holds_alternative<std::int64_t>(v.data))
    throw DecodeError("invalid value: " + describe(v) + ", expected u32");
  invalid_type(v, "u32");
}

const Array& expect_array(const Value& v, std::string_view expected) {
  if (const Array* a = v.as_array()) return *a;
  invalid_type(v, expected);
}

Array& expect_array(Value& v, std::string_view expected) {
  if (Array* a = v.as_array()) return *a;
  invalid_type(v, expected);
}

const Object& expect_map(const Value& v, std::string_view expected) {
  if (const Object* o = v.as_object()) return *o;
  invalid_type(v, expected);
}

RecordFields::RecordFields(Value& v, std::string_view record, std::initializer_list<std::string_view> names)
    : count_(names.size()) {
  if (count_ > kMaxFields) throw std::logic_error("RecordFields: more fields than kMaxFields");
  std::copy(names.begin(), names.end(), names_.begin());
  if (Object* o = v.as_object()) {
    for (Member& m : *o) {
      for (size_t i = 0; i < count_; ++i) {
        if (m.first != names_[i]) continue;
        if (slots_[i]) throw DecodeError("duplicate field `" + std::string(names_[i]) + "`");
        slots_[i] = &m.second;
        break;
      }
    }
    return;
  }
  if (Array* a = v.as_array()) {
    if (a->size() > count_)
      throw DecodeError("invalid length " + std::to_string(a->size()) + ", expected fewer elements in array");
    for (size_t i = 0; i < a->size(); ++i) slots_[i] = &(*a)[i];
    return;
  }
  invalid_type(v, record);
}

Value& RecordFields::required(size_t field) {
  if (!slots_[field]) throw DecodeError("missing field `" + std::string(names_[field]) + "`");
  return *slots_[field];
}

}  // namespace quillnest::json
