// Searching long texts for the few bytes that matter, many bytes at a time:
// large requests and pages are mostly long runs (block HTML, images as data
// URLs) in which nothing needs a closer look.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillnest::text {

// The bytes a search stops at: `a`, `b` and, read as signed, every byte
// below `below` (kControlOrNotAscii: the control characters and every byte
// from 0x80 on; kNoneBelow: none).
struct StopBytes {
  char a, b;
  signed char below;
};
inline constexpr signed char kControlOrNotAscii = 0x20;
inline constexpr signed char kNoneBelow = -128;

// The first byte of `s` from `at` on that `stops` names; s.size() when none.
// Searched with the widest chunks the machine has.
std::size_t find_stop_byte(std::string_view s, std::size_t at, StopBytes stops);

// The chunk widths a search can use (32 bytes: x86-64 machines with AVX2),
// each of which the tests check.
enum class ChunkWidth { k16, k32 };
bool has_chunk_width(ChunkWidth width);
std::size_t find_stop_byte(std::string_view s, std::size_t at, StopBytes stops, ChunkWidth width);

}  // namespace quillnest::text
