#include "convert/rtf/rtf_lexer.hpp"

#include <array>
#include <limits>

#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

// Bytes that end a run of text: the three of the syntax and the control
// characters but tab.
constexpr std::array<bool, 256> kEndsText = [] {
  std::array<bool, 256> ends{};
  for (int c = 0; c < 0x20; ++c) ends[c] = c != '\t';
  ends['\\'] = ends['{'] = ends['}'] = true;
  return ends;
}();

RtfToken token(RtfToken::Kind kind) {
  RtfToken t;
  t.kind = kind;
  return t;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A control word's name is at most 32 letters and its parameter a signed
// 16- or 32-bit number; longer ones are read whole and clamped.
constexpr std::size_t kMaxName = 32;

}  // namespace

RtfToken RtfLexer::next() {
  while (pos_ < in_.size()) {
    unsigned char c = static_cast<unsigned char>(in_[pos_]);
    if (c == '{') {
      ++pos_;
      return token(RtfToken::Kind::Open);
    }
    if (c == '}') {
      ++pos_;
      return token(RtfToken::Kind::Close);
    }
    if (c == '\\') return control();
    if (kEndsText[c]) {
      ++pos_;
      continue;
    }
    std::size_t start = pos_;
    while (pos_ < in_.size() && !kEndsText[static_cast<unsigned char>(in_[pos_])]) ++pos_;
    RtfToken t = token(RtfToken::Kind::Text);
    t.text = in_.substr(start, pos_ - start);
    return t;
  }
  return token(RtfToken::Kind::End);
}

RtfToken RtfLexer::control() {
  ++pos_;  // the backslash
  if (pos_ >= in_.size()) return token(RtfToken::Kind::End);
  char c = in_[pos_];
  if (is_letter(c)) {
    std::size_t start = pos_;
    while (pos_ < in_.size() && is_letter(in_[pos_])) ++pos_;
    RtfToken t = token(RtfToken::Kind::Word);
    t.text = in_.substr(start, std::min(pos_ - start, kMaxName + 1));
    bool negative = pos_ + 1 < in_.size() && in_[pos_] == '-' && is_digit(in_[pos_ + 1]);
    if (negative) ++pos_;
    std::int64_t value = 0;
    while (pos_ < in_.size() && is_digit(in_[pos_])) {
      t.has_param = true;
      if (value <= std::numeric_limits<std::int32_t>::max()) value = value * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    t.param = static_cast<std::int32_t>(negative ? -value : value);
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
    if (t.text == "bin" && t.has_param) {
      std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(std::max(t.param, 0)), in_.size() - pos_);
      t.kind = RtfToken::Kind::Binary;
      t.text = in_.substr(pos_, length);
      pos_ += length;
    }
    return t;
  }
  if (c == '\'') {
    ++pos_;
    int high = pos_ < in_.size() ? text::hex_value(in_[pos_]) : -1;
    int low = pos_ + 1 < in_.size() ? text::hex_value(in_[pos_ + 1]) : -1;
    if (high < 0 || low < 0) return token(RtfToken::Kind::Text);  // a broken escape leaves nothing
    pos_ += 2;
    RtfToken t = token(RtfToken::Kind::Byte);
    t.byte = static_cast<unsigned char>(high << 4 | low);
    return t;
  }
  ++pos_;
  if (c == '\r' || c == '\n') {
    // A backslash before a line end is a paragraph mark.
    RtfToken t = token(RtfToken::Kind::Word);
    t.text = "par";
    return t;
  }
  RtfToken t = token(RtfToken::Kind::Symbol);
  t.byte = static_cast<unsigned char>(c);
  return t;
}

void RtfLexer::skip_group() {
  int depth = 1;
  while (pos_ < in_.size()) {
    char c = in_[pos_++];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) return;
    } else if (c == '\\' && pos_ < in_.size()) {
      if (in_.substr(pos_, 3) == "bin" && pos_ + 3 < in_.size() &&
          (is_digit(in_[pos_ + 3]) || in_[pos_ + 3] == '-')) {
        --pos_;
        control();  // steps over the binary data, braces in it included
      } else {
        ++pos_;  // an escaped brace or backslash, or a word's first letter
      }
    }
  }
}

}  // namespace quillnest::convert
