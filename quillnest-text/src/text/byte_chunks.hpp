// Searching long texts for the few bytes that matter, many bytes at a time:
// large requests and pages are mostly long runs (block HTML, images as data
// URLs) in which nothing needs a closer look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillnest::text {

// The first `a` or `b` in `s` from `at` on; s.size() when there is none.
std::size_t find_either(std::string_view s, std::size_t at, char a, char b);

// The first byte from `at` on, stepping over whole UTF-8 sequences, that is
// `a` or `b` (both ASCII), a control character (below 0x20), or a byte that
// starts no well-formed sequence; s.size() when there is none. `at` must
// start a sequence.
std::size_t find_text_stop(std::string_view s, std::size_t at, char a, char b);

// The characters of HTML `s` outside its tags: a tag runs from a "<"
// outside one to the first ">" after it, and neither bracket counts, nor a
// ">" outside a tag; a character is any byte but a UTF-8 continuation byte.
// The position of every "<" and ">", inside tags too, is appended to
// `brackets` in order.
std::uint64_t scan_tags(std::string_view s, std::vector<std::size_t>& brackets);

// The chunk widths the searches can use (32 bytes: x86-64 machines with
// AVX2); the searches above take the widest the machine has, and the tests
// check each.
enum class ChunkWidth { k16, k32 };
bool has_chunk_width(ChunkWidth width);
std::size_t find_either(std::string_view s, std::size_t at, char a, char b, ChunkWidth width);
std::size_t find_text_stop(std::string_view s, std::size_t at, char a, char b, ChunkWidth width);
std::uint64_t scan_tags(std::string_view s, std::vector<std::size_t>& brackets, ChunkWidth width);

}  // namespace quillnest::text
