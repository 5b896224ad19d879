#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillnest::md {

// The editable text of an open document: UTF-8 held in chunks of a balanced
// tree whose nodes count bytes, characters (Unicode scalar values) and
// UTF-16 code units, so converting between the three costs one descent.
//
// The text is expected to be UTF-8; a byte that is not part of a well-formed
// sequence counts as one character of one UTF-16 unit and is kept as is.
class Rope {
 public:
  Rope();
  explicit Rope(std::string_view text);
  Rope(Rope&&) noexcept;
  Rope& operator=(Rope&&) noexcept;
  Rope(const Rope&) = delete;
  Rope& operator=(const Rope&) = delete;
  ~Rope();

  std::uint64_t len_bytes() const;
  std::uint64_t len_chars() const;
  std::uint64_t len_utf16() const;

  // Number of characters whose UTF-16 units lie wholly before `utf16`, so an
  // offset between the two halves of a surrogate pair gives that
  // character's index. `utf16` must not exceed len_utf16().
  std::uint64_t utf16_to_char(std::uint64_t utf16) const;

  // Byte offset of character index `chars` (at most len_chars()).
  std::uint64_t char_to_byte(std::uint64_t chars) const;

  // Removes the characters [char_start, char_end).
  void remove(std::uint64_t char_start, std::uint64_t char_end);

  void insert(std::uint64_t char_index, std::string_view text);

  std::string to_string() const;
  // The text written over `out`, in the room it already has.
  void copy_to(std::string& out) const;

  struct Node;

 private:
  void compact_if_fragmented();

  std::unique_ptr<Node> root_;
  std::uint64_t nodes_ = 0;
  std::uint32_t seed_ = 0x9E3779B9u;
};

}  // namespace quillnest::md
