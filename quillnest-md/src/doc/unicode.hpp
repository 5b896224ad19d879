#pragma once

#include <cstddef>
#include <string_view>

namespace quillnest::md {

// One decoded scalar value. A byte that does not begin a well-formed UTF-8
// sequence decodes alone as U+FFFD, so every byte string has one reading.
struct Scalar {
  char32_t value;
  std::size_t bytes;
};

Scalar decode_utf8(std::string_view text, std::size_t at);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Byte length of the leading White_Space of `text`.
std::size_t leading_white_space(std::string_view text);

// Byte length of `text` without its trailing White_Space.
std::size_t trimmed_length(std::string_view text);

std::string_view trim_white_space(std::string_view text);

bool is_blank(std::string_view text);

}  // namespace quillnest::md
