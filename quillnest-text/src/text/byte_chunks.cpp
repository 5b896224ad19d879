#include "text/byte_chunks.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "text/utf8.hpp"

namespace quillnest::text {

namespace {

// The compiler's generic vectors: one source for SSE2, AVX2 and NEON. The
// helpers are always inlined, so that each search is compiled for the
// instruction set of the function it serves; they take chunks by reference,
// as a wide vector passed by value would need that instruction set too.
using Chunk16 = signed char __attribute__((vector_size(16)));
using Chunk32 = signed char __attribute__((vector_size(32)));

// The chunk of bytes from `from` on; lanes before `start` or past the end
// of `s` read as zero.
template <class Chunk>
[[gnu::always_inline]] inline void load(std::string_view s, std::size_t start, std::ptrdiff_t from, Chunk& c) {
  const auto n = static_cast<std::ptrdiff_t>(sizeof c), size = static_cast<std::ptrdiff_t>(s.size());
  if (from >= static_cast<std::ptrdiff_t>(start) && from + n <= size) {
    std::memcpy(&c, s.data() + from, sizeof c);
    return;
  }
  char bytes[sizeof c] = {};
  const std::ptrdiff_t low = std::max(from, static_cast<std::ptrdiff_t>(start)), high = std::min(from + n, size);
  if (high > low) std::memcpy(bytes + (low - from), s.data() + low, static_cast<std::size_t>(high - low));
  std::memcpy(&c, bytes, sizeof c);
}

// The first lane that is not zero; the width when none is.
template <class Chunk>
[[gnu::always_inline]] inline std::size_t first_lane(const Chunk& lanes) {
  static_assert(std::endian::native == std::endian::little, "lanes are read as little-endian words");
  std::uint64_t words[sizeof(Chunk) / 8];
  std::memcpy(words, &lanes, sizeof lanes);
  for (std::size_t i = 0; i < std::size(words); ++i)
    if (words[i] != 0) return i * 8 + static_cast<std::size_t>(std::countr_zero(words[i])) / 8;
  return sizeof(Chunk);
}

template <class Chunk>
[[gnu::always_inline]] inline bool any_lane(const Chunk& lanes) {
  std::uint64_t words[sizeof(Chunk) / 8];
  std::memcpy(words, &lanes, sizeof lanes);
  std::uint64_t all = 0;
  for (std::uint64_t w : words) all |= w;
  return all != 0;
}

// Lanes not zero where a chunk holds `a` or `b`, and with `text` also a
// control character or a byte from 0x80 on (below a space, read as signed).
template <class Chunk, bool text>
[[gnu::always_inline]] inline void mark(const Chunk& c, char a, char b, Chunk& lanes) {
  lanes = (c == a) | (c == b);
  if constexpr (text) lanes |= c < 0x20;
}

// `at` moved over the whole chunks, four at a time, in which `mark` marks
// nothing.
template <class Chunk, bool text>
[[gnu::always_inline]] inline std::size_t skip_unmarked(std::string_view s, std::size_t at, char a, char b) {
  constexpr std::size_t n = sizeof(Chunk);
  Chunk c, l0, l1, l2, l3;  // named, not an array, so that they stay in registers
  for (; at + 4 * n <= s.size(); at += 4 * n) {
    std::memcpy(&c, s.data() + at, n);
    mark<Chunk, text>(c, a, b, l0);
    std::memcpy(&c, s.data() + at + n, n);
    mark<Chunk, text>(c, a, b, l1);
    std::memcpy(&c, s.data() + at + 2 * n, n);
    mark<Chunk, text>(c, a, b, l2);
    std::memcpy(&c, s.data() + at + 3 * n, n);
    mark<Chunk, text>(c, a, b, l3);
    if (any_lane<Chunk>(l0 | l1 | l2 | l3)) break;
  }
  return at;
}

template <class Chunk>
[[gnu::always_inline]] inline std::size_t find_either_in(std::string_view s, std::size_t at, char a, char b) {
  Chunk c, lanes;
  for (at = skip_unmarked<Chunk, false>(s, at, a, b); at < s.size(); at += sizeof c) {
    load(s, at, static_cast<std::ptrdiff_t>(at), c);
    mark<Chunk, false>(c, a, b, lanes);
    if (const std::size_t lane = first_lane(lanes); lane < sizeof c) return std::min(at + lane, s.size());
  }
  return s.size();
}

// Lanes not zero where a chunk `c` breaks UTF-8, given the bytes one, two
// and three places before each lane (`p1` to `p3`): a continuation byte
// where none may stand or none where one must, a byte that starts no
// sequence (C0, C1, F5 to FF), and a second byte out of range after E0 and
// F0 (overlongs), ED (surrogates) and F4 (past U+10FFFF). Read as signed,
// 0x80 is -128 and 0xFF is -1.
template <class Chunk>
[[gnu::always_inline]] inline void mark_utf8_errors(const Chunk& c, const Chunk& p1, const Chunk& p2, const Chunk& p3,
                                                    Chunk& errors) {
  const Chunk needed = ((p1 < 0) & (p1 >= -64)) | ((p2 < 0) & (p2 >= -32)) | ((p3 < 0) & (p3 >= -16));
  errors = needed ^ (c < -64);
  errors |= (c == -64) | (c == -63) | ((c < 0) & (c >= -11));
  errors |= ((p1 == -32) & (c < -96)) | ((p1 == -19) & (c >= -96)) | ((p1 == -16) & (c < -112)) |
            ((p1 == -12) & (c >= -112));
}

std::size_t find_text_stop_byte_by_byte(std::string_view s, std::size_t at, char a, char b) {
  while (at < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[at]);
    if (c == a || c == b || c < 0x20) return at;
    const std::size_t n = utf8_sequence_length(s, at);
    if (n == 0) return at;
    at += n;
  }
  return at;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Chunks holding only ASCII are passed four at a time; the others are
// checked whole, with the bytes before each lane loaded beside them. A
// chunk that breaks UTF-8 is taken again byte by byte, from the start of
// the sequence it begins in, for the exact place.
template <class Chunk>
[[gnu::always_inline]] inline std::size_t find_text_stop_in(std::string_view s, std::size_t at, char a, char b) {
  constexpr std::size_t n = sizeof(Chunk);
  const std::size_t start = at;
  Chunk c, stops, p1, p2, p3, errors;
  bool pending = false;  // a sequence of the last chunk runs on into this one
  for (;;) {
    if (!pending) at = skip_unmarked<Chunk, true>(s, at, a, b);
    if (!pending && at >= s.size()) return s.size();
    const auto from = static_cast<std::ptrdiff_t>(at);
    load(s, start, from, c);  // past the end the zero lanes are stops
    mark<Chunk, false>(c, a, b, stops);
    stops |= (c >= 0) & (c < 0x20);
    const std::size_t stop = first_lane(stops);
    if (!pending && !any_lane<Chunk>(c < 0)) {
      if (stop < n) return std::min(at + stop, s.size());
      at += n;
      continue;
    }
    load(s, start, from - 1, p1);
    load(s, start, from - 2, p2);
    load(s, start, from - 3, p3);
    mark_utf8_errors(c, p1, p2, p3, errors);
    if (const std::size_t error = first_lane(errors); error < n && error <= stop) {
      std::size_t sequence = at;
      for (std::size_t q = at; q > start && at - q < 4; --q) {
        if (!continuation(s[q - 1])) {
          sequence = q - 1;
          break;
        }
      }
      return find_text_stop_byte_by_byte(s, sequence, a, b);
    }
    if (stop < n) return std::min(at + stop, s.size());
    const auto byte = [&](std::size_t back) { return static_cast<unsigned char>(s[at + n - back]); };
    pending = byte(1) >= 0xC0 || byte(2) >= 0xE0 || byte(3) >= 0xF0;
    at += n;
  }
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] std::size_t find_either_wide(std::string_view s, std::size_t at, char a, char b) {
  return find_either_in<Chunk32>(s, at, a, b);
}
[[gnu::target("avx2")]] std::size_t find_text_stop_wide(std::string_view s, std::size_t at, char a, char b) {
  return find_text_stop_in<Chunk32>(s, at, a, b);
}
#endif

ChunkWidth widest_chunks() {
  static const ChunkWidth widest = has_chunk_width(ChunkWidth::k32) ? ChunkWidth::k32 : ChunkWidth::k16;
  return widest;
}

}  // namespace

bool has_chunk_width(ChunkWidth width) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return width == ChunkWidth::k16 || avx2;
#else
  return width == ChunkWidth::k16;
#endif
}

std::size_t find_either(std::string_view s, std::size_t at, char a, char b, ChunkWidth width) {
#if defined(__x86_64__)
  if (width == ChunkWidth::k32) return find_either_wide(s, at, a, b);
#endif
  return find_either_in<Chunk16>(s, at, a, b);
}

std::size_t find_text_stop(std::string_view s, std::size_t at, char a, char b, ChunkWidth width) {
#if defined(__x86_64__)
  if (width == ChunkWidth::k32) return find_text_stop_wide(s, at, a, b);
#endif
  return find_text_stop_in<Chunk16>(s, at, a, b);
}

std::size_t find_either(std::string_view s, std::size_t at, char a, char b) {
  return find_either(s, at, a, b, widest_chunks());
}

std::size_t find_text_stop(std::string_view s, std::size_t at, char a, char b) {
  return find_text_stop(s, at, a, b, widest_chunks());
}

}  // namespace quillnest::text
