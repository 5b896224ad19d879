// Strict reading of byok.json. The whole text must be valid UTF-8 and hold
// exactly one record, as an object (the six fields once each, any order,
// other members skipped whatever they hold) or as an array of the six values
// in field order, with only JSON white space around it. Anything else reads
// as no record. Escapes are decoded in keys and in the six values; inside a
// skipped value an escape need only be well formed, so a lone surrogate
// there does not spoil the record.
#include <cstdint>
#include <vector>

#include "byok/byok_config.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace quillnest::byok {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::optional<ByokConfig> record() {
    skip_ws();
    std::optional<ByokConfig> cfg;
    if (peek('{'))
      cfg = object_form();
    else if (peek('['))
      cfg = array_form();
    if (!cfg) return std::nullopt;
    skip_ws();
    if (pos_ != s_.size()) return std::nullopt;
    return cfg;
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;

  bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
  bool take(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }
  void skip_ws() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  bool take_word(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Four hexadecimal digits after "\u".
  std::optional<std::uint32_t> code_unit() {
    if (pos_ + 4 > s_.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      int h = text::hex_value(s_[pos_ + i]);
      if (h < 0) return std::nullopt;
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    pos_ += 4;
    return v;
  }

  // A string at the current position; decoded into `out` when given.
  bool string(std::string* out) {
    if (!take('"')) return false;
    for (;;) {
      if (pos_ >= s_.size()) return false;
      unsigned char c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        if (out) *out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= s_.size()) return false;
      char e = s_[pos_++];
      char simple = 0;
      switch (e) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        case 'u': break;
        default: return false;
      }
      if (simple) {
        if (out) *out += simple;
        continue;
      }
      auto unit = code_unit();
      if (!unit) return false;
      if (!out) continue;
      std::uint32_t cp = *unit;
      if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (!take_word("\\u")) return false;
        auto low = code_unit();
        if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
      }
      text::append_utf8(*out, cp);
    }
  }

  bool digits() {
    size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool number() {
    take('-');
    if (!take('0') && !digits()) return false;
    if (take('.') && !digits()) return false;
    if (peek('e') || peek('E')) {
      ++pos_;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return true;
  }

  bool scalar() {
    if (peek('"')) return string(nullptr);
    if (take_word("true") || take_word("false") || take_word("null")) return true;
    if (peek('-') || (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')) return number();
    return false;
  }

  // A "key": prefix of an object member, with white space around the colon.
  bool member_key(std::string* out) {
    if (!string(out)) return false;
    skip_ws();
    if (!take(':')) return false;
    skip_ws();
    return true;
  }

  // Any well-formed value, at any depth (kept on a heap stack, not the call stack).
  bool skip_value() {
    std::vector<char> open;
    for (;;) {
      skip_ws();
      bool complete;
      if (take('{')) {
        skip_ws();
        complete = take('}');
        if (!complete) {
          if (!member_key(nullptr)) return false;
          open.push_back('}');
        }
      } else if (take('[')) {
        skip_ws();
        complete = take(']');
        if (!complete) open.push_back(']');
      } else {
        if (!scalar()) return false;
        complete = true;
      }
      if (!complete) continue;
      // A value ended: close containers or move to their next element.
      for (;;) {
        if (open.empty()) return true;
        skip_ws();
        if (take(open.back())) {
          open.pop_back();
          continue;
        }
        if (!take(',')) return false;
        skip_ws();
        if (open.back() == '}' && !member_key(nullptr)) return false;
        break;
      }
    }
  }

  bool field_value(size_t field, ByokConfig& cfg) {
    switch (field) {
      case 0: return string(&cfg.provider);
      case 1: return string(&cfg.api_key);
      case 2: return string(&cfg.model);
      case 3: return string(&cfg.local_base_url);
      default: {
        bool value;
        if (take_word("true"))
          value = true;
        else if (take_word("false"))
          value = false;
        else
          return false;
        (field == 4 ? cfg.enabled : cfg.send_preview) = value;
        return true;
      }
    }
  }

  std::optional<ByokConfig> object_form() {
    take('{');
    ByokConfig cfg;
    bool seen[6] = {};
    skip_ws();
    if (!take('}')) {
      for (;;) {
        std::string key;
        if (!member_key(&key)) return std::nullopt;
        size_t field = 0;
        while (field < 6 && kFieldNames[field] != key) ++field;
        if (field < 6) {
          if (seen[field] || !field_value(field, cfg)) return std::nullopt;
          seen[field] = true;
        } else if (!skip_value()) {
          return std::nullopt;
        }
        skip_ws();
        if (take('}')) break;
        if (!take(',')) return std::nullopt;
        skip_ws();
      }
    }
    for (bool s : seen)
      if (!s) return std::nullopt;
    return cfg;
  }

  std::optional<ByokConfig> array_form() {
    take('[');
    ByokConfig cfg;
    for (size_t field = 0; field < 6; ++field) {
      skip_ws();
      if (field > 0) {
        if (!take(',')) return std::nullopt;
        skip_ws();
      }
      if (!field_value(field, cfg)) return std::nullopt;
    }
    skip_ws();
    if (!take(']')) return std::nullopt;
    return cfg;
  }
};

}  // namespace

std::optional<ByokConfig> read_byok_text(std::string_view text) {
  if (!text::is_valid_utf8(text)) return std::nullopt;
  return Reader(text).record();
}

}  // namespace quillnest::byok
