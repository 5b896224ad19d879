#pragma once

#include <string>
#include <string_view>

namespace quillnest::text {

// `s` with the letters A to Z lower-cased and every other byte unchanged:
// for names, labels and schemes that compare without regard to ASCII case.
std::string lower_ascii(std::string_view s);

// `s` with every "%" and two hexadecimal digits read as that byte; any
// other "%" stays as it is.
std::string percent_decoded(std::string_view s);

// The value of a hexadecimal digit, -1 for any other character.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace quillnest::text
