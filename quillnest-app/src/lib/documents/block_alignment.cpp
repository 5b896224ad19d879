#include "documents/block_alignment.hpp"

#include <algorithm>

namespace quillnest::documents {

namespace {

bool same_id(const md::Block& a, const md::Block& b) { return a.id == b.id; }

}  // namespace

SharedEnds shared_ends(std::span<const md::Block> before, std::span<const md::Block> after) {
  SharedEnds ends;
  ends.head = std::mismatch(before.begin(), before.end(), after.begin(), after.end(), same_id).first - before.begin();
  before = before.subspan(ends.head);
  after = after.subspan(ends.head);
  ends.tail = std::mismatch(before.rbegin(), before.rend(), after.rbegin(), after.rend(), same_id).first -
              before.rbegin();
  return ends;
}

ReplacedStretch replaced_stretch(std::span<const md::Block> before, std::span<const md::Block> after,
                                 SharedEnds known) {
  const auto moved_by = [](std::int64_t shift, std::int64_t line_shift) {
    return [=](const md::Block& a, const md::Block& b) {
      return a.id == b.id && a.start + shift == b.start && a.end + shift == b.end && a.line + line_shift == b.line;
    };
  };
  ReplacedStretch stretch;
  const std::size_t skipped = std::min({known.head, before.size(), after.size()});
  const std::size_t head = skipped + (std::mismatch(before.begin() + skipped, before.end(), after.begin() + skipped,
                                                    after.end(), moved_by(0, 0))
                                          .first -
                                      (before.begin() + skipped));
  before = before.subspan(head);
  after = after.subspan(head);
  std::size_t tail = 0;
  if (!before.empty() && !after.empty()) {
    stretch.shift = static_cast<std::int64_t>(after.back().start - before.back().start);
    stretch.line_shift = static_cast<std::int64_t>(after.back().line - before.back().line);
    tail = std::min({known.tail, before.size(), after.size()});
    tail += std::mismatch(before.rbegin() + tail, before.rend(), after.rbegin() + tail, after.rend(),
                          moved_by(stretch.shift, stretch.line_shift))
                .first -
            (before.rbegin() + tail);
  }
  if (tail == 0) stretch.shift = stretch.line_shift = 0;
  stretch.from = head;
  stretch.to = head + before.size() - tail;
  stretch.after_to = head + after.size() - tail;
  return stretch;
}

std::vector<std::uint64_t> removed_block_ids(std::span<const md::Block> before, std::span<const md::Block> after,
                                             SharedEnds known) {
  known.head = std::min({known.head, before.size(), after.size()});
  known.tail = std::min({known.tail, before.size() - known.head, after.size() - known.head});
  before = before.subspan(known.head, before.size() - known.head - known.tail);
  after = after.subspan(known.head, after.size() - known.head - known.tail);
  const SharedEnds ends = shared_ends(before, after);
  before = before.subspan(ends.head, before.size() - ends.head - ends.tail);
  after = after.subspan(ends.head, after.size() - ends.head - ends.tail);

  std::vector<std::uint64_t> kept;
  kept.reserve(after.size());
  for (const md::Block& b : after) kept.push_back(b.id);
  std::sort(kept.begin(), kept.end());
  std::vector<std::uint64_t> removed;
  for (const md::Block& b : before)
    if (!std::binary_search(kept.begin(), kept.end(), b.id)) removed.push_back(b.id);
  return removed;
}

void copy_document_state(md::Document& into, const md::Document& from) {
  into.options = from.options;
  into.next_id = from.next_id;
  into.figures = from.figures;
  into.definitions = from.definitions;

  std::vector<md::Block>& blocks = into.blocks;
  const SharedEnds ends = shared_ends(blocks, from.blocks);
  const auto middle = [&](auto& list) {
    return std::pair(list.begin() + ends.head, list.end() - ends.tail);
  };
  const auto [from_first, from_last] = middle(from.blocks);
  const auto [into_first, into_last] = middle(blocks);
  blocks.insert(blocks.erase(into_first, into_last), from_first, from_last);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    blocks[i].start = from.blocks[i].start;
    blocks[i].end = from.blocks[i].end;
    blocks[i].line = from.blocks[i].line;
  }
}

}  // namespace quillnest::documents
