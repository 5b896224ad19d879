#pragma once
// The bytes a match of a pattern can begin with, read from its source, so
// that a search can skip the stretch of a line where none of them occurs.
// The answer errs towards more bytes: a pattern that can match the empty
// string, or any construct the reading does not follow, gives every byte.

#include <array>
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
  bool operator==(const ByteSet&) const = default;

 private:
  std::array<std::uint64_t, 4> words_{};
};

// For an Oniguruma pattern in its default (Ruby) syntax, compiled without options.
ByteSet first_bytes(std::string_view pattern);

}  // namespace quillnest::render
