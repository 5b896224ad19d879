// Base64 with the standard alphabet, as pasted images arrive and leave.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillnest::vault {

struct Base64Decoded {
  std::string bytes;
  std::optional<unsigned char> invalid;  // the character that stopped decoding
};

// Line feeds, carriage returns and spaces are dropped wherever they stand;
// the first "=" ends the input; padding is never required and bits that do
// not fill a byte are dropped.
Base64Decoded decode_base64(std::string_view text);
// Standard alphabet with "=" padding, no line breaks.
std::string encode_base64(std::string_view bytes);

}  // namespace quillnest::vault
