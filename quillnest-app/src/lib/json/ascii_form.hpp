// JSON text rewritten with ASCII alone: every character past U+007F (they
// only ever stand inside strings) becomes a \uXXXX escape, two for one past
// U+FFFF. It reads back as the same value. A web page keeps such text, and
// the strings parsed from it, in one byte a character instead of two.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quillnest::json {

struct AsciiForm {
  std::size_t size;          // bytes of the ASCII form
  std::size_t utf16_length;  // characters of the text as a page counts them
};

// None when `json` holds invalid UTF-8.
std::optional<AsciiForm> measure_ascii_form(std::string_view json);

// Writes the ASCII form of `json`, which measure_ascii_form took as valid, to
// `out`, which has room for its size; gives the end of what it wrote.
char* write_ascii_form(char* out, std::string_view json);

}  // namespace quillnest::json
