// The tokens of RTF in the order they stand: group braces, control words
// with their parameter, control symbols, escaped bytes (\'hh), binary data
// (\binN) and runs of text. Line ends and other control characters
// outside escapes are not text and leave nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillnest::convert {

struct RtfToken {
  enum class Kind : std::uint8_t { Open, Close, Word, Symbol, Byte, Binary, Text, End };
  Kind kind = Kind::End;
  std::string_view text;  // Word: its name; Text and Binary: the bytes
  std::int32_t param = 0;
  bool has_param = false;
  unsigned char byte = 0;  // Symbol: the character after the backslash; Byte: the byte
};

class RtfLexer {
 public:
  explicit RtfLexer(std::string_view bytes) : in_(bytes) {}

  RtfToken next();
  // Skips what is left of the group whose opening brace came last, its
  // closing brace included: a destination that is not read.
  void skip_group();
  // Whether the bytes still to read begin with `text`.
  bool at(std::string_view text) const { return in_.substr(pos_).starts_with(text); }
  std::size_t offset() const { return pos_; }

 private:
  RtfToken control();

  std::string_view in_;
  std::size_t pos_ = 0;
};

}  // namespace quillnest::convert
