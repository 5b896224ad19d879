// Which blocks an update took away, for pruning the final-HTML cache.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "doc/block.hpp"

namespace quillnest::documents {

// Ids of `before` that `after` no longer has (each list holds an id once).
// An update replaces one stretch of blocks and keeps the rest in order, so
// the ids the lists share at their head and tail are skipped unsearched.
std::vector<std::uint64_t> removed_block_ids(std::span<const md::Block> before, std::span<const md::Block> after);

}  // namespace quillnest::documents
