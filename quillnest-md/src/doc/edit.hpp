#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "doc/rope.hpp"

namespace quillnest::md {

// One replacement of an edit batch. Offsets are UTF-16 code units of the
// text before the batch; `end` is exclusive.
struct Edit {
  std::string insert;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// What one edit changed, as UTF-8 byte offsets: the old bounds into the text
// before the batch, the new bounds into the text after the whole batch.
struct ChangedRange {
  std::uint64_t old_start = 0;
  std::uint64_t old_end = 0;
  std::uint64_t new_start = 0;
  std::uint64_t new_end = 0;

  friend bool operator==(const ChangedRange&, const ChangedRange&) = default;
};

// Why a batch was refused.
struct EditError {
  enum class Kind { OutOfRange, Unsorted };
  Kind kind = Kind::Unsorted;
  // The offending edit and the UTF-16 length of the text (OutOfRange only).
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t len = 0;

  static EditError out_of_range(std::uint64_t start, std::uint64_t end, std::uint64_t len);
  static EditError unsorted();

  // The text shown to the user.
  std::string message() const;

  friend bool operator==(const EditError&, const EditError&) = default;
};

using ApplyResult = std::variant<std::vector<ChangedRange>, EditError>;

// Checks the whole batch (sorted by `start` descending, not overlapping, in
// range) and only then applies it to `rope`. On success the ranges come in
// ascending order of position, one per edit; a refused batch changes nothing.
ApplyResult apply_edits(Rope& rope, std::span<const Edit> edits);

}  // namespace quillnest::md
