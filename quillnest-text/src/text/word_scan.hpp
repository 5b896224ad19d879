// Tests on eight bytes at a time, for the scans of long texts: each tells
// whether any byte of a word is of a kind.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillnest::text::word_scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

inline std::uint64_t load(std::string_view s, std::size_t at) {
  std::uint64_t w;
  std::memcpy(&w, s.data() + at, 8);
  return w;
}

// Nonzero when a byte of `w` equals `c`.
inline std::uint64_t has_byte(std::uint64_t w, unsigned char c) {
  const std::uint64_t x = w ^ (kOnes * c);
  return (x - kOnes) & ~x & kHighs;
}

// Nonzero when a byte of `w` is a control character (below 0x20).
inline std::uint64_t has_control(std::uint64_t w) { return (w - kOnes * 0x20) & ~w & kHighs; }

// Nonzero when a byte of `w` is past ASCII.
inline std::uint64_t has_high(std::uint64_t w) { return w & kHighs; }

// How many bytes of `w` are UTF-8 continuation bytes (10xxxxxx).
inline unsigned continuation_bytes(std::uint64_t w) {
  const std::uint64_t marks = w & ~(w << 1) & kHighs;  // bit 7 set, bit 6 clear
  return static_cast<unsigned>(((marks >> 7) * kOnes) >> 56);  // the bytes' sum, in the top byte
}

// Nonzero when a byte of `w` is one a JSON string cannot hold as it is.
inline std::uint64_t needs_escape(std::uint64_t w) { return has_byte(w, '"') | has_byte(w, '\\') | has_control(w); }

}  // namespace quillnest::text::word_scan
