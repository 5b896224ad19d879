#include "documents/removed_blocks.hpp"

#include <algorithm>

namespace quillnest::documents {

std::vector<std::uint64_t> removed_block_ids(std::span<const md::Block> before, std::span<const md::Block> after) {
  const auto same_id = [](const md::Block& a, const md::Block& b) { return a.id == b.id; };
  const std::size_t head = std::mismatch(before.begin(), before.end(), after.begin(), after.end(), same_id).first -
                           before.begin();
  before = before.subspan(head);
  after = after.subspan(head);
  const std::size_t tail = std::mismatch(before.rbegin(), before.rend(), after.rbegin(), after.rend(), same_id).first -
                           before.rbegin();
  before = before.first(before.size() - tail);
  after = after.first(after.size() - tail);

  std::vector<std::uint64_t> kept;
  kept.reserve(after.size());
  for (const md::Block& b : after) kept.push_back(b.id);
  std::sort(kept.begin(), kept.end());
  std::vector<std::uint64_t> removed;
  for (const md::Block& b : before)
    if (!std::binary_search(kept.begin(), kept.end(), b.id)) removed.push_back(b.id);
  return removed;
}

}  // namespace quillnest::documents
