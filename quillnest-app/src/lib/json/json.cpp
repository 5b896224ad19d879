#include "json/json.hpp"

#include "text/word_scan.hpp"
#include "text/byte_chunks.hpp"
#include "text/utf8.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillnest::json {

const Value* Value::find(std::string_view key) const {
  if (const Object* o = as_object()) {
    for (const Member& m : *o)
      if (m.first == key) return &m.second;
  }
  return nullptr;
}

Value* Value::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Value*>(this)->find(key));
}

namespace {

// For a well-formed JSON number out of the double range: whether it is out
// at the small end, that is, whether its first significant digit stands
// after the decimal point once the exponent is applied.
bool below_smallest_double(std::string_view number) {
  size_t i = number.starts_with('-') ? 1 : 0;
  size_t integer_begin = i;
  while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i;
  long long order = static_cast<long long>(i - integer_begin) - 1;  // of the first digit
  if (number[integer_begin] == '0') {
    order = -1;
    if (i < number.size() && number[i] == '.')
      for (++i; i < number.size() && number[i] == '0'; ++i) --order;
  }
  size_t e = number.find_first_of("eE");
  if (e == std::string_view::npos) return order < 0;
  bool negative_exponent = number[e + 1] == '-';
  long long exponent = 0;
  for (size_t j = e + 1; j < number.size(); ++j)
    if (number[j] >= '0' && number[j] <= '9') exponent = std::min(exponent * 10 + (number[j] - '0'), 1LL << 40);
  return order + (negative_exponent ? -exponent : exponent) < 0;
}

class Parser {
 public:
  Parser(std::string_view text, int max_depth, bool keep_lone_surrogates = false)
      : s_(text), max_depth_(max_depth), keep_lone_surrogates_(keep_lone_surrogates) {}

  Value parse_document() {
    skip_ws();
    Value v = parse_value(0);
    skip_ws();
    if (pos_ != s_.size()) fail("trailing characters");
    return v;
  }

 private:
  std::string_view s_;
  int max_depth_;
  bool keep_lone_surrogates_;
  size_t pos_ = 0;

  [[noreturn]] void fail(const char* what) const { fail_at(what, pos_); }

  [[noreturn]] void fail_at(const char* what, size_t at) const {
    size_t line = 1, col = 0;
    for (size_t i = 0; i < at && i < s_.size(); ++i) {
      if (s_[i] == '\n') {
        ++line;
        col = 0;
      } else {
        ++col;
      }
    }
    if (at < s_.size()) ++col;
    throw ParseError(std::string(what) + " at line " + std::to_string(line) + " column " + std::to_string(col));
  }

  bool at_end() const { return pos_ >= s_.size(); }

  char peek() const { return s_[pos_]; }

  void skip_ws() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        ++pos_;
      else
        break;
    }
  }

  void expect_literal(std::string_view lit) {
    for (char c : lit) {
      if (at_end()) fail("EOF while parsing a value");
      if (peek() != c) fail("expected ident");
      ++pos_;
    }
  }

  Value parse_value(int depth) {
    if (at_end()) fail("EOF while parsing a value");
    char c = peek();
    switch (c) {
      case 'n':
        expect_literal("null");
        return Value();
      case 't':
        expect_literal("true");
        return Value(true);
      case 'f':
        expect_literal("false");
        return Value(false);
      case '"':
        return Value(parse_string());
      case '[':
        return parse_array(depth);
      case '{':
        return parse_object(depth);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number();
        fail("expected value");
    }
  }

  Value parse_array(int depth) {
    if (depth + 1 > max_depth_) fail("recursion limit exceeded");
    ++pos_;  // '['
    Array out;
    skip_ws();
    if (at_end()) fail("EOF while parsing a list");
    if (peek() == ']') {
      ++pos_;
      return Value(std::move(out));
    }
    for (;;) {
      skip_ws();
      out.push_back(parse_value(depth + 1));
      skip_ws();
      if (at_end()) fail("EOF while parsing a list");
      char c = peek();
      if (c == ',') {
        ++pos_;
        skip_ws();
        if (!at_end() && peek() == ']') fail("trailing comma");
        continue;
      }
      if (c == ']') {
        ++pos_;
        return Value(std::move(out));
      }
      fail("expected `,` or `]`");
    }
  }

  Value parse_object(int depth) {
    if (depth + 1 > max_depth_) fail("recursion limit exceeded");
    ++pos_;  // '{'
    Object out;
    skip_ws();
    if (at_end()) fail("EOF while parsing an object");
    if (peek() == '}') {
      ++pos_;
      return Value(std::move(out));
    }
    for (;;) {
      skip_ws();
      if (at_end()) fail("EOF while parsing an object");
      if (peek() != '"') fail("key must be a string");
      std::string key = parse_string();
      skip_ws();
      if (at_end()) fail("EOF while parsing an object");
      if (peek() != ':') fail("expected `:`");
      ++pos_;
      skip_ws();
      Value v = parse_value(depth + 1);
      out.emplace_back(std::move(key), std::move(v));
      skip_ws();
      if (at_end()) fail("EOF while parsing an object");
      char c = peek();
      if (c == ',') {
        ++pos_;
        skip_ws();
        if (!at_end() && peek() == '}') fail("trailing comma");
        continue;
      }
      if (c == '}') {
        ++pos_;
        return Value(std::move(out));
      }
      fail("expected `,` or `}`");
    }
  }

  unsigned parse_hex4() {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) fail("EOF while parsing a string");
      char c = peek();
      unsigned d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        fail("invalid escape");
      v = v * 16 + d;
      ++pos_;
    }
    return v;
  }

  // The end of the run from `at` that a string holds byte for byte: its
  // quote, a backslash, a control character or a byte that starts no valid
  // UTF-8 sequence. Strings dominate large requests: searched many bytes at
  // a time.
  size_t literal_run_end(size_t at) const { return text::find_text_stop(s_, at, '"', '\\'); }

  // Where the string that starts at `at` ends at the latest: its closing
  // quote, or the end of the text.
  size_t raw_string_end(size_t at) const {
    for (;;) {
      at = text::find_either(s_, at, '"', '\\');
      if (at + 2 >= s_.size() || s_[at] == '"') return std::min(at, s_.size());
      at += 2;  // an escape and the character it escapes
    }
  }

  // A string of megabytes (an image as a data URL) is copied into memory
  // never touched before; backed by large pages it takes a few faults instead
  // of one per 4 KiB page, which on a virtual machine cost more than the copy.
  static void back_with_large_pages(std::string& out) {
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    if (out.capacity() < 2 * kLarge) return;
    const auto start = reinterpret_cast<std::uintptr_t>(out.data());
    const std::uintptr_t from = (start + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t to = (start + out.capacity()) & ~(kLarge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }

  std::string parse_string() {
    ++pos_;  // opening quote
    size_t run = literal_run_end(pos_);
    std::string out;
    // Sized once: growing a long string step by step copies it over and over
    // into fresh memory. A string without escapes is its first run, and the
    // rest of the text is only searched for the end past an escape.
    const bool literal = run < s_.size() && s_[run] == '"';
    out.reserve((literal ? run : raw_string_end(run)) - pos_);
    back_with_large_pages(out);
    for (;;) {
      out.append(s_.data() + pos_, run - pos_);
      pos_ = run;
      if (at_end()) fail("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (c >= 0x80) fail("invalid unicode code point");
      // Escape.
      ++pos_;
      if (at_end()) fail("EOF while parsing a string");
      char e = peek();
      ++pos_;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          size_t esc_start = pos_ - 2;
          unsigned cp = parse_hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
            const size_t next = pos_;
            pos_ += 2;
            unsigned lo = parse_hex4();
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
              text::append_utf8(out, 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00));
              break;
            }
            pos_ = next;  // an escape of its own
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (!keep_lone_surrogates_)
              fail_at(cp >= 0xDC00 ? "lone trailing surrogate in hex escape" : "lone leading surrogate in hex escape",
                      esc_start);
            // Its three bytes, which no valid UTF-8 holds.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
            break;
          }
          text::append_utf8(out, cp);
          break;
        }
        default:
          --pos_;
          fail("invalid escape");
      }
      run = literal_run_end(pos_);
    }
  }

  Value parse_number() {
    size_t start = pos_;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++pos_;
    }
    if (at_end()) fail("EOF while parsing a value");
    if (peek() == '0') {
      ++pos_;
      if (!at_end() && peek() >= '0' && peek() <= '9') fail("invalid number");
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    } else {
      fail("invalid number");
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++pos_;
      if (at_end() || peek() < '0' || peek() > '9') fail(at_end() ? "EOF while parsing a value" : "invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end() || peek() < '0' || peek() > '9') fail(at_end() ? "EOF while parsing a value" : "invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + pos_;
    if (!is_float) {
      if (!negative) {
        std::uint64_t u = 0;
        auto r = std::from_chars(first, last, u);
        if (r.ec == std::errc()) return Value(u);
      } else {
        std::int64_t i = 0;
        auto r = std::from_chars(first, last, i);
        if (r.ec == std::errc()) return Value(i);
      }
    }
    double d = 0;
    auto r = std::from_chars(first, last, d);
    // Too small to represent reads as zero, as RFC 8259 allows; too large is refused.
    if (r.ec == std::errc::result_out_of_range && below_smallest_double(std::string_view(first, last - first)))
      return Value(negative ? -0.0 : 0.0);
    if (r.ec != std::errc() || !std::isfinite(d)) fail_at("number out of range", start);
    return Value(d);
  }
};

}  // namespace

Value parse(std::string_view text, int max_depth) { return Parser(text, max_depth).parse_document(); }

Value parse_keeping_lone_surrogates(std::string_view text) { return Parser(text, 128, true).parse_document(); }

void write_string(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Long stretches need no escape: eight bytes at a time past them.
    while (i + 8 <= s.size() && !text::word_scan::needs_escape(text::word_scan::load(s, i))) i += 8;
    if (i >= s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

namespace {

void write_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, r.ptr - buf);
  out += text;
  // Keep a float a float when written back.
  if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

}  // namespace

void write(std::string& out, const Value& v) {
  struct Visitor {
    std::string& out;
    void operator()(Null) const { out += "null"; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(std::uint64_t n) const { out += std::to_string(n); }
    void operator()(std::int64_t n) const { out += std::to_string(n); }
    void operator()(double d) const { write_double(out, d); }
    void operator()(const std::string& s) const { write_string(out, s); }
    void operator()(const Array& a) const {
      out += '[';
      for (size_t i = 0; i < a.size(); ++i) {
        if (i) out += ',';
        write(out, a[i]);
      }
      out += ']';
    }
    void operator()(const Object& o) const {
      out += '{';
      for (size_t i = 0; i < o.size(); ++i) {
        if (i) out += ',';
        write_string(out, o[i].first);
        out += ':';
        write(out, o[i].second);
      }
      out += '}';
    }
  };
  std::visit(Visitor{out}, v.data);
}

std::string to_string(const Value& v) {
  std::string out;
  write(out, v);
  return out;
}

std::string quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  write_string(out, s);
  return out;
}

}  // namespace quillnest::json
