// Finding the ends of a JSON string's runs many bytes at a time: large
// requests are mostly long strings (block HTML, images as data URLs).
#pragma once

#include <cstddef>
#include <string_view>

namespace quillnest::json {

// The end of the run from `at` that a string holds byte for byte: the first
// quote, backslash, control character or byte that does not start a valid
// UTF-8 sequence; the end of `s` when there is none.
std::size_t literal_run_end(std::string_view s, std::size_t at);

// The first quote or backslash from `at`, or the end of `s`.
std::size_t find_quote_or_backslash(std::string_view s, std::size_t at);

}  // namespace quillnest::json
