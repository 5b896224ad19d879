#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillnest::text {

// Length of the well-formed UTF-8 sequence starting at `at` (1 to 4), or 0
// when there is none (overlongs, surrogates and values past U+10FFFF are not).
std::size_t utf8_sequence_length(std::string_view s, std::size_t at);

// True when all of `s` is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

// `s` cut after `max_chars` characters with "…" appended, when it is longer:
// for messages that quote a value of any size. A byte that starts no
// well-formed sequence counts as one character.
std::string shortened(std::string_view s, std::size_t max_chars);

// `s` with every byte that starts no well-formed sequence replaced by U+FFFD,
// as a lenient decoder reads text from outside.
std::string to_valid_utf8(std::string_view s);

// Writes code point `cp` (at most U+10FFFF) as UTF-8 at `out`, which has room
// for 4 bytes; gives the end of what it wrote. A surrogate is written as its
// three bytes, which no valid UTF-8 holds.
char* put_utf8(char* out, char32_t cp);

// Appends code point `cp` (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// The first and the last code point of valid UTF-8 `s` (not empty); U+FFFD
// for a sequence cut short.
char32_t first_code_point(std::string_view s);
char32_t last_code_point(std::string_view s);

// The number of code points of valid UTF-8 `s`, and its first `n` of them.
std::size_t count_code_points(std::string_view s);
std::string_view first_code_points(std::string_view s, std::size_t n);

}  // namespace quillnest::text
