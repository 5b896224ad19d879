#pragma once

#include <cstddef>
#include <string_view>

namespace quillnest::text {

// Length of the well-formed UTF-8 sequence starting at `at` (1 to 4), or 0
// when there is none (overlongs, surrogates and values past U+10FFFF are not).
std::size_t utf8_sequence_length(std::string_view s, std::size_t at);

// True when all of `s` is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

}  // namespace quillnest::text
