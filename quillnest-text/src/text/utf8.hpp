#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillnest::text {

// Length of the well-formed UTF-8 sequence starting at `at` (1 to 4), or 0
// when there is none (overlongs, surrogates and values past U+10FFFF are not).
// Inline: the readers of long texts call it once a character outside ASCII.
[[gnu::always_inline]] inline std::size_t utf8_sequence_length(std::string_view s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
  const std::size_t left = s.size() - at;
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  auto continuation = [&](std::size_t i) { return (b(i) & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && continuation(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !continuation(1) || !continuation(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

// True when all of `s` is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

// `s` cut after `max_chars` characters with "…" appended, when it is longer:
// for messages that quote a value of any size. A byte that starts no
// well-formed sequence counts as one character.
std::string shortened(std::string_view s, std::size_t max_chars);

// `s` with every byte that starts no well-formed sequence replaced by U+FFFD,
// as a lenient decoder reads text from outside.
std::string to_valid_utf8(std::string_view s);

// Appends code point `cp` (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// The number of code points of valid UTF-8 `s`, and its first `n` of them.
std::size_t count_code_points(std::string_view s);
std::string_view first_code_points(std::string_view s, std::size_t n);

}  // namespace quillnest::text
