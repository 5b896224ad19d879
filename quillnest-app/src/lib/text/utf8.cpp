/*
 * Checks UTF-8 and repairs text that is not well formed. One strict decoder of sequence lengths
 * serves both jobs: validation walks the text with it, and repair copies what it accepts and puts
 * U+FFFD in place of what it refuses. Repair runs the validation first, so well-formed text is
 * returned without the slower walk.
 */
#include "text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace quillnest::text {

// `at` must be below s.size(), since the first byte is read unchecked. Lead bytes C0 and C1 could
// only start overlong forms of ASCII, so they fall through to 0.
std::size_t utf8_sequence_length(std::string_view s, std::size_t at) {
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

bool is_valid_utf8(std::string_view s) {
  std::size_t at = 0;
  while (at < s.size()) {
    // Notes are mostly ASCII: skip it eight bytes at a time.
    if (at + 8 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + at, 8);
      // The mask tests the top bit of all eight bytes at once, so byte order does not matter. A
      // word with any such bit falls through to a single sequence, and the next round tries a word
      // again.
      if ((w & 0x8080808080808080ULL) == 0) {
        at += 8;
        continue;
      }
    }
    const std::size_t n = utf8_sequence_length(s, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

namespace {

// How many bytes at `at` start a well-formed sequence that is cut short or
// broken further on (1 to 3): they are replaced together.
std::size_t ill_formed_prefix(std::string_view s, std::size_t at) {
  // Starting at 1 guarantees progress for the caller's loop. E2 82 41 gives 2, so the "A"
  // survives; ED A0 80 gives 1 at each byte, as A0 is above the limit that ED sets for its second
  // byte.
  const auto c = static_cast<unsigned char>(s[at]);
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  std::size_t length;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  std::size_t n = 1;
  for (; n < length && at + n < s.size(); ++n) {
    const auto b = static_cast<unsigned char>(s[at + n]);
    if (b < (n == 1 ? low : 0x80) || b > (n == 1 ? high : 0xBF)) break;
  }
  return n;
}

}  // namespace

std::string lossy_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t at = 0;
  while (at < s.size()) {
    if (std::size_t n = utf8_sequence_length(s, at)) {
      out.append(s.substr(at, n));
      at += n;
    } else {
      out += "\xEF\xBF\xBD";
      at += ill_formed_prefix(s, at);
    }
  }
  return out;
}

// The result points into `s` or into `storage`, so both must outlive it. `storage` is written only
// when a repair is needed.
std::string_view lossy_utf8_view(std::string_view s, std::string& storage) {
  if (is_valid_utf8(s)) return s;
  storage = lossy_utf8(s);
  return storage;
}

}  // namespace quillnest::text
