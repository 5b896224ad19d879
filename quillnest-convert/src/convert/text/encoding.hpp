// Text decoding by the WHATWG Encoding Standard: labels, byte-order marks
// and decoders (through ICU), with malformed input replaced by U+FFFD.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillnest::convert {

// The name of the encoding a label names ("UTF-8", "GBK", "Big5",
// "replacement", ...): ASCII white space around the label is ignored and
// letters compare case-insensitively. None for an unknown label.
std::optional<std::string_view> encoding_for_label(std::string_view label);

struct Decoded {
  std::string text;        // UTF-8
  bool malformed = false;  // some input was replaced by U+FFFD
};

// Decodes `bytes` in the encoding of that name (as encoding_for_label
// answers it). GBK and gb18030 decode as the standard says, where ICU's
// GB 18030 tables differ: 0x80 is "€", 0xA3 0xA0 is U+3000, and the 18
// two-byte codes that GB 18030-2022 moved out of the private use area.
// Throws std::invalid_argument for a name of no encoding.
Decoded decode(std::string_view bytes, std::string_view encoding);

// As decode(), for many pieces of text in one encoding, each decoded on
// its own: the converters are opened once.
class TextDecoder {
 public:
  explicit TextDecoder(std::string_view encoding);
  ~TextDecoder();
  TextDecoder(TextDecoder&&) noexcept;
  TextDecoder& operator=(TextDecoder&&) noexcept;

  Decoded decode(std::string_view bytes);

 private:
  struct Icu;
  std::string_view encoding_;
  std::unique_ptr<Icu> icu_;
};

// UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

struct ByteOrderMark {
  std::string_view encoding;  // "UTF-8", "UTF-16LE" or "UTF-16BE"
  std::size_t length;
};
std::optional<ByteOrderMark> sniff_byte_order_mark(std::string_view bytes);

// The text of a plain-text document that names no encoding of its own:
// after a byte-order mark in its encoding; else the bytes themselves when
// they are UTF-8; else GBK when that decodes cleanly; else lossy UTF-8.
std::string decode_plain_text(std::string_view bytes);

}  // namespace quillnest::convert
