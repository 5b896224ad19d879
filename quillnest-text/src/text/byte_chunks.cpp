#include "text/byte_chunks.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace quillnest::text {

namespace {

// The compiler's generic vectors: one source for SSE2, AVX2 and NEON. The
// helpers are always inlined, so that each search is compiled for the
// instruction set of the function it serves; they take chunks by reference,
// as a wide vector passed by value would need that instruction set too.
using Chunk16 = signed char __attribute__((vector_size(16)));
using Chunk32 = signed char __attribute__((vector_size(32)));

// Lanes not zero where the chunk at `p` holds a stop.
template <class Chunk>
[[gnu::always_inline]] inline void mark_stops(const char* p, StopBytes stops, Chunk& lanes) {
  Chunk c;
  std::memcpy(&c, p, sizeof c);
  lanes = (c == stops.a) | (c == stops.b) | (c < stops.below);
}

// The first lane not zero, or the width when there is none.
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

template <class Chunk>
[[gnu::always_inline]] inline std::size_t find_in_chunks(std::string_view s, std::size_t at, StopBytes stops) {
  constexpr std::size_t n = sizeof(Chunk);
  const char* p = s.data();
  Chunk a, b, c, d;
  for (; at + 4 * n <= s.size(); at += 4 * n) {
    mark_stops(p + at, stops, a);
    mark_stops(p + at + n, stops, b);
    mark_stops(p + at + 2 * n, stops, c);
    mark_stops(p + at + 3 * n, stops, d);
    if (any_lane<Chunk>(a | b | c | d)) break;
  }
  for (; at + n <= s.size(); at += n) {
    mark_stops(p + at, stops, a);
    if (any_lane(a)) return at + first_lane(a);
  }
  if (at == s.size()) return at;
  // The tail, shorter than a chunk, in a chunk of its own; lanes past the
  // end of the text do not count.
  char tail[n] = {};
  std::memcpy(tail, p + at, s.size() - at);
  mark_stops(tail, stops, a);
  return std::min(at + first_lane(a), s.size());
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] std::size_t find_in_wide_chunks(std::string_view s, std::size_t at, StopBytes stops) {
  return find_in_chunks<Chunk32>(s, at, stops);
}
#endif

}  // namespace

bool has_chunk_width(ChunkWidth width) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return width == ChunkWidth::k16 || avx2;
#else
  return width == ChunkWidth::k16;
#endif
}

std::size_t find_stop_byte(std::string_view s, std::size_t at, StopBytes stops, ChunkWidth width) {
#if defined(__x86_64__)
  if (width == ChunkWidth::k32) return find_in_wide_chunks(s, at, stops);
#endif
  return find_in_chunks<Chunk16>(s, at, stops);
}

std::size_t find_stop_byte(std::string_view s, std::size_t at, StopBytes stops) {
  static const ChunkWidth widest = has_chunk_width(ChunkWidth::k32) ? ChunkWidth::k32 : ChunkWidth::k16;
  return find_stop_byte(s, at, stops, widest);
}

}  // namespace quillnest::text
