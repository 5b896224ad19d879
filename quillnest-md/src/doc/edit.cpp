#include "doc/edit.hpp"

#include <algorithm>

namespace quillnest::md {
namespace {

bool sorted_and_disjoint(std::span<const Edit> edits) {
  for (std::size_t i = 0; i + 1 < edits.size(); ++i) {
    if (edits[i].start < edits[i + 1].end) return false;
  }
  return true;
}

}  // namespace

EditError EditError::out_of_range(std::uint64_t start, std::uint64_t end, std::uint64_t len) {
  return EditError{Kind::OutOfRange, start, end, len};
}

EditError EditError::unsorted() { return EditError{Kind::Unsorted, 0, 0, 0}; }

std::string EditError::message() const {
  if (kind == Kind::Unsorted) return "编辑批次必须按 start 降序且互不重叠";
  return "编辑位置越界: " + std::to_string(start) + ".." + std::to_string(end) + "，文档 UTF-16 长度 " +
         std::to_string(len);
}

ApplyResult apply_edits(Rope& rope, std::span<const Edit> edits) {
  // Order first, so a batch both unsorted and out of range reports Unsorted.
  if (!sorted_and_disjoint(edits)) return EditError::unsorted();
  const std::uint64_t len = rope.len_utf16();
  for (const Edit& e : edits) {
    if (e.end < e.start || e.end > len) return EditError::out_of_range(e.start, e.end, len);
  }

  // Every offset is read in the text before the batch. Applying the edits
  // from the end of the text down keeps the positions still to come, and
  // converting them all first keeps that true even where two edits meet
  // inside a surrogate pair (each side then rounds to the pair's start).
  struct Span {
    std::uint64_t from;
    std::uint64_t to;
  };
  std::vector<Span> spans;
  std::vector<ChangedRange> ranges;
  spans.reserve(edits.size());
  ranges.reserve(edits.size());
  for (const Edit& e : edits) {
    const Span s{rope.utf16_to_char(e.start), rope.utf16_to_char(e.end)};
    spans.push_back(s);
    const std::uint64_t old_start = rope.char_to_byte(s.from);
    ranges.push_back(ChangedRange{old_start, rope.char_to_byte(s.to), old_start, old_start + e.insert.size()});
  }
  for (std::size_t i = 0; i < edits.size(); ++i) {
    rope.remove(spans[i].from, spans[i].to);
    rope.insert(spans[i].from, edits[i].insert);
  }

  // A replacement begins where the unchanged text before it ends; edits
  // lower in the text shift that by their own size change.
  std::int64_t shift = 0;
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    it->new_start += shift;
    it->new_end += shift;
    shift += static_cast<std::int64_t>(it->new_end - it->new_start) -
             static_cast<std::int64_t>(it->old_end - it->old_start);
  }
  std::reverse(ranges.begin(), ranges.end());
  return ranges;
}

}  // namespace quillnest::md
