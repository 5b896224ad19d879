#include "text/byte_chunks.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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
  if (from >= 0 && from + n <= size) {
    std::memcpy(&c, s.data() + from, sizeof c);
    // A chunk reaching back before `start` (every search's first one does)
    // is cleared there in the register: building it through memory would
    // stall on the store.
    const std::ptrdiff_t before = static_cast<std::ptrdiff_t>(start) - from;
    if (before > 0) {
      static constexpr signed char kLanes[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
      Chunk lanes;
      std::memcpy(&lanes, kLanes, sizeof lanes);
      c &= lanes >= static_cast<signed char>(std::min(before, n));
    }
    return;
  }
  char bytes[sizeof c] = {};
  const std::ptrdiff_t low = std::max(from, static_cast<std::ptrdiff_t>(start)), high = std::min(from + n, size);
  if (high > low) std::memcpy(bytes + (low - from), s.data() + low, static_cast<std::size_t>(high - low));
  std::memcpy(&c, bytes, sizeof c);
}

// One bit a lane, the lane's highest bit: for a comparison's lanes, set
// where it holds; for bytes, set from 0x80 on. On x86 one instruction (the
// wide one only in the searches compiled for AVX2, which inline it whole),
// elsewhere each word's high bits gathered by one multiplication.
#if defined(__x86_64__)
using Bytes16 = char __attribute__((vector_size(16)));
using Bytes32 = char __attribute__((vector_size(32)));
[[gnu::always_inline]] inline std::uint32_t lane_bits(const Chunk16& lanes) {
  return static_cast<std::uint16_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<Bytes16>(lanes)));
}
[[gnu::target("avx2")]] inline std::uint32_t lane_bits(const Chunk32& lanes) {
  return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(reinterpret_cast<Bytes32>(lanes)));
}
#else
template <class Chunk>
[[gnu::always_inline]] inline std::uint32_t lane_bits(const Chunk& lanes) {
  static_assert(std::endian::native == std::endian::little, "lanes are read as little-endian words");
  std::uint64_t words[sizeof(Chunk) / 8];
  std::memcpy(words, &lanes, sizeof lanes);
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < std::size(words); ++i)
    bits |= static_cast<std::uint32_t>(((words[i] & 0x8080808080808080ULL) * 0x0002040810204081ULL) >> 56) << (8 * i);
  return bits;
}
#endif

// The first set lane of `bits`; 32 (past every chunk) when none is.
inline std::size_t first_bit(std::uint32_t bits) { return static_cast<std::size_t>(std::countr_zero(bits)); }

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
    if (lane_bits(l0 | l1 | l2 | l3) != 0) break;
  }
  return at;
}

template <class Chunk>
[[gnu::always_inline]] inline std::size_t find_either_in(std::string_view s, std::size_t at, char a, char b) {
  Chunk c, lanes;
  for (at = skip_unmarked<Chunk, false>(s, at, a, b); at < s.size(); at += sizeof c) {
    load(s, at, static_cast<std::ptrdiff_t>(at), c);
    mark<Chunk, false>(c, a, b, lanes);
    if (const std::uint32_t bits = lane_bits(lanes)) return std::min(at + first_bit(bits), s.size());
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

#if defined(__x86_64__)
// The same for 32 lanes in a few instructions: three table lookups by
// nibble (the high and low nibble of the byte before, the high nibble of
// the byte) each give the kinds of error that byte pair may make, and the
// kinds all three agree on are made; a byte that the lead two or three
// places before needs to be a continuation is told apart by its own kind.
// Worth it where text outside ASCII fills nearly every chunk (Chinese).
using Bytes32u = unsigned char __attribute__((vector_size(32)));
// A table of 16 twice over: the lookup instruction looks up in each half
// of the chunk apart.
struct NibbleTable {
  unsigned char entries[32];
  constexpr NibbleTable(std::initializer_list<unsigned char> table) : entries{} {
    std::size_t i = 0;
    for (unsigned char e : table) entries[i] = entries[i + 16] = e, ++i;
  }
};

// Each lane's entry of the table, by the nibble in that lane.
[[gnu::target("avx2")]] inline Bytes32u nibble_lookup(const NibbleTable& table, const Bytes32u& nibbles) {
  Bytes32u entries;
  std::memcpy(&entries, table.entries, sizeof entries);
  return reinterpret_cast<Bytes32u>(
      __builtin_ia32_pshufb256(reinterpret_cast<Bytes32>(entries), reinterpret_cast<Bytes32>(nibbles)));
}

[[gnu::target("avx2")]] inline void mark_utf8_errors(const Chunk32& c, const Chunk32& p1, const Chunk32& p2,
                                                     const Chunk32& p3, Chunk32& errors) {
  constexpr unsigned char kShort = 1 << 0;       // a lead or ASCII byte where a continuation must stand
  constexpr unsigned char kLong = 1 << 1;        // a continuation after ASCII
  constexpr unsigned char kOverlong3 = 1 << 2;   // E0 80..9F
  constexpr unsigned char kTooLarge = 1 << 3;    // F4 90..BF, F5 and up
  constexpr unsigned char kSurrogate = 1 << 4;   // ED A0..BF
  constexpr unsigned char kOverlong2 = 1 << 5;   // C0, C1
  constexpr unsigned char kTooLarge1000 = 1 << 6;  // F5 and up with 80..8F
  constexpr unsigned char kOverlong4 = 1 << 6;     // F0 80..8F
  constexpr unsigned char kTwoConts = 1 << 7;    // a continuation after a continuation
  constexpr unsigned char kCarry = kShort | kLong | kTwoConts;
  constexpr unsigned char kLead4 = kShort | kTooLarge | kTooLarge1000 | kOverlong4;
  constexpr unsigned char kLarge = kCarry | kTooLarge | kTooLarge1000;
  constexpr unsigned char kCont = kLong | kOverlong2 | kTwoConts;
  static constexpr NibbleTable kByte1High = {
      kLong, kLong, kLong, kLong, kLong, kLong, kLong, kLong, kTwoConts, kTwoConts, kTwoConts, kTwoConts,
      kShort | kOverlong2, kShort, kShort | kOverlong3 | kSurrogate, kLead4};
  static constexpr NibbleTable kByte1Low = {
      kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge,
      kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge};
  static constexpr NibbleTable kByte2High = {
      kShort, kShort, kShort, kShort, kShort, kShort, kShort, kShort,
      kCont | kOverlong3 | kTooLarge1000 | kOverlong4, kCont | kOverlong3 | kTooLarge, kCont | kSurrogate | kTooLarge,
      kCont | kSurrogate | kTooLarge, kShort, kShort, kShort, kShort};
  const auto b = reinterpret_cast<Bytes32u>(c), b1 = reinterpret_cast<Bytes32u>(p1);
  const Bytes32u kinds = nibble_lookup(kByte1High, b1 >> 4) & nibble_lookup(kByte1Low, b1 & 0x0F) &
                         nibble_lookup(kByte2High, b >> 4);
  // From E0 two places before and from F0 three places before, the byte is
  // the third or fourth of a sequence: its high bit after these subtractions.
  const auto third = reinterpret_cast<Bytes32u>(__builtin_ia32_psubusb256(
      reinterpret_cast<Bytes32>(p2), reinterpret_cast<Bytes32>(Bytes32u{} + (0xE0 - 0x80))));
  const auto fourth = reinterpret_cast<Bytes32u>(__builtin_ia32_psubusb256(
      reinterpret_cast<Bytes32>(p3), reinterpret_cast<Bytes32>(Bytes32u{} + (0xF0 - 0x80))));
  errors = reinterpret_cast<Chunk32>((kinds ^ ((third | fourth) & 0x80)) != 0);
}
#endif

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

// Runs of ASCII chunks are passed four at a time; other chunks are checked
// whole, with the bytes before each lane loaded beside them, and so is the
// chunk after one that ends in a byte past ASCII (a sequence may run on into
// it). A chunk that breaks UTF-8 is taken again byte by byte, from the start
// of the sequence it begins in, for the exact place.
template <class Chunk>
[[gnu::always_inline]] inline std::size_t find_text_stop_in(std::string_view s, std::size_t at, char a, char b) {
  constexpr std::size_t n = sizeof(Chunk);
  const std::size_t start = at;
  Chunk c, stops, p1, p2, p3, errors;
  bool pending = false;     // the last chunk ends in a byte past ASCII
  bool ascii_run = true;    // and the one before held only ASCII
  for (;;) {
    if (!pending && ascii_run) at = skip_unmarked<Chunk, true>(s, at, a, b);
    if (!pending && at >= s.size()) return s.size();
    const auto from = static_cast<std::ptrdiff_t>(at);
    load(s, start, from, c);  // past the end the zero lanes are stops
    mark<Chunk, false>(c, a, b, stops);
    stops |= (c >= 0) & (c < 0x20);
    const std::uint32_t stop_bits = lane_bits(stops), high_bits = lane_bits(c);
    if (!pending && high_bits == 0) {
      if (stop_bits) return std::min(at + first_bit(stop_bits), s.size());
      ascii_run = true;
      at += n;
      continue;
    }
    load(s, start, from - 1, p1);
    load(s, start, from - 2, p2);
    load(s, start, from - 3, p3);
    mark_utf8_errors(c, p1, p2, p3, errors);
    if (const std::uint32_t error_bits = lane_bits(errors);
        error_bits && first_bit(error_bits) <= first_bit(stop_bits)) {
      std::size_t sequence = at;
      for (std::size_t q = at; q > start && at - q < 4; --q) {
        if (!continuation(s[q - 1])) {
          sequence = q - 1;
          break;
        }
      }
      return find_text_stop_byte_by_byte(s, sequence, a, b);
    }
    if (stop_bits) return std::min(at + first_bit(stop_bits), s.size());
    pending = (high_bits >> (n - 3)) != 0;
    ascii_run = false;
    at += n;
  }
}

// Lanes `from` to `to` (exclusive) of a chunk's bits.
inline std::uint64_t lane_span(unsigned from, unsigned to) {
  return ((std::uint64_t{1} << to) - 1) & ~((std::uint64_t{1} << from) - 1);
}

// Chunk by chunk, the brackets of each taken in order for where tags open
// and close; a tag that runs on past four chunks without brackets (an image
// as a data URL) is crossed four chunks at a time.
template <class Chunk>
[[gnu::always_inline]] inline std::uint64_t scan_tags_in(std::string_view s, std::vector<std::size_t>& brackets) {
  constexpr unsigned n = sizeof(Chunk);
  std::uint64_t count = 0;
  bool in_tag = false;
  std::size_t tag_start = 0;
  Chunk c;
  for (std::size_t at = 0; at < s.size(); at += n) {
    if (in_tag && at - tag_start > 4 * n && (at = skip_unmarked<Chunk, false>(s, at, '<', '>')) >= s.size()) break;
    std::uint64_t present = lane_span(0, n);
    if (s.size() - at >= n) {
      std::memcpy(&c, s.data() + at, n);
    } else {
      load(s, 0, static_cast<std::ptrdiff_t>(at), c);
      present = lane_span(0, static_cast<unsigned>(s.size() - at));
    }
    const std::uint64_t opens = lane_bits(c == '<');
    std::uint64_t marks = opens | lane_bits(c == '>');
    const std::uint64_t characters = ~std::uint64_t{lane_bits(c < -64)} & present;
    if (marks == 0) {
      if (!in_tag) count += static_cast<std::uint64_t>(std::popcount(characters));
      continue;
    }
    std::uint64_t outside = 0;
    unsigned from = 0;
    for (; marks; marks &= marks - 1) {
      const auto lane = static_cast<unsigned>(std::countr_zero(marks));
      if (!in_tag) outside |= lane_span(from, lane);
      if ((opens >> lane) & 1) {
        if (!in_tag) tag_start = at + lane;
        in_tag = true;
      } else {
        in_tag = false;
      }
      from = lane + 1;
      brackets.push_back(at + lane);
    }
    if (!in_tag) outside |= lane_span(from, n);
    count += static_cast<std::uint64_t>(std::popcount(characters & outside));
  }
  return count;
}

#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::flatten]] std::size_t find_either_wide(std::string_view s, std::size_t at, char a, char b) {
  return find_either_in<Chunk32>(s, at, a, b);
}
[[gnu::target("avx2"), gnu::flatten]] std::size_t find_text_stop_wide(std::string_view s, std::size_t at, char a, char b) {
  return find_text_stop_in<Chunk32>(s, at, a, b);
}
[[gnu::target("avx2,popcnt"), gnu::flatten]] std::uint64_t scan_tags_wide(std::string_view s,
                                                                         std::vector<std::size_t>& brackets) {
  return scan_tags_in<Chunk32>(s, brackets);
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

std::uint64_t scan_tags(std::string_view s, std::vector<std::size_t>& brackets, ChunkWidth width) {
#if defined(__x86_64__)
  if (width == ChunkWidth::k32) return scan_tags_wide(s, brackets);
#endif
  return scan_tags_in<Chunk16>(s, brackets);
}

std::uint64_t scan_tags(std::string_view s, std::vector<std::size_t>& brackets) {
  return scan_tags(s, brackets, widest_chunks());
}

}  // namespace quillnest::text
