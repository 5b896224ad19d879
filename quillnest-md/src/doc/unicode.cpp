#include "doc/unicode.hpp"

namespace quillnest::md {
namespace {

constexpr Scalar kInvalid{U'\uFFFD', 1};

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Scalar decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len;
  char32_t value;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return kInvalid;
  }
  if (text.size() - at < len) return kInvalid;
  for (std::size_t k = 1; k < len; ++k) {
    if (!is_continuation(byte(k))) return kInvalid;
    value = (value << 6) | (byte(k) & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kInvalid;
  return {value, len};
}

bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::size_t leading_white_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Scalar s = decode_utf8(text, i);
    if (!is_white_space(s.value)) break;
    i += s.bytes;
  }
  return i;
}

std::size_t trimmed_length(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // Back up to the lead byte of the last scalar; a stray continuation
    // byte is a scalar of its own (and never white space).
    std::size_t lead = end - 1;
    while (lead > 0 && end - lead < 4 && is_continuation(static_cast<unsigned char>(text[lead]))) --lead;
    Scalar s = decode_utf8(text, lead);
    if (lead + s.bytes != end) s = kInvalid;
    if (!is_white_space(s.value)) break;
    end -= s.bytes;
  }
  return end;
}

std::string_view trim_white_space(std::string_view text) {
  const std::size_t start = leading_white_space(text);
  if (start == text.size()) return text.substr(start);
  return text.substr(start, trimmed_length(text) - start);
}

bool is_blank(std::string_view text) { return leading_white_space(text) == text.size(); }

}  // namespace quillnest::md
