#pragma once
// The bytes a match of a pattern can begin with, and bytes one of which it
// must hold, read from its source, so that a search can skip the stretch of
// a line where none of the first occurs, and a line whose rest holds none of
// the others. The answers err towards more bytes: a construct the reading
// does not follow gives every byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillnest::render {

class ByteSet {
 public:
  static ByteSet all();

  void add(unsigned char byte) { words_[byte >> 6] |= std::uint64_t{1} << (byte & 63); }
  void add_range(unsigned char first, unsigned char last);
  void add(const ByteSet& other);
  bool has(unsigned char byte) const { return (words_[byte >> 6] >> (byte & 63)) & 1; }
  bool is_all() const;
  std::size_t count() const;
  bool operator==(const ByteSet&) const = default;

 private:
  std::array<std::uint64_t, 4> words_{};
};

struct PatternBytes {
  ByteSet first;   // what a match can begin with (any byte when it can be empty)
  ByteSet needed;  // one of which every match holds at or after where it
                   // starts, in what it matches or what a lookahead in it reads
};

// For an Oniguruma pattern in its default (Ruby) syntax, compiled without options.
PatternBytes pattern_bytes(std::string_view pattern);

}  // namespace quillnest::render
