// Two block lists of one document lined up by id: an update replaces one
// stretch of blocks and keeps the others, in order, with their ids (and so
// with their HTML, which a block keeps exactly as long as its id).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "doc/block.hpp"
#include "doc/document.hpp"

namespace quillnest::documents {

// The lists agree by id on their first `head` and their last `tail` blocks
// (the two never overlap in either list).
struct SharedEnds {
  std::size_t head = 0;
  std::size_t tail = 0;
};
SharedEnds shared_ends(std::span<const md::Block> before, std::span<const md::Block> after);

// The one stretch in which `after` differs from `before`: outside it both
// hold the same blocks, those after it moved by one byte and one line
// shift. It begins at `from` in both lists and ends before `to` in `before`
// and before `after_to` in `after`.
struct ReplacedStretch {
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t after_to = 0;
  std::int64_t shift = 0;
  std::int64_t line_shift = 0;
};
// `known` says how many blocks at either end are known to agree already (the
// first ones as they were, the last ones moved as a whole), which the search
// then skips.
ReplacedStretch replaced_stretch(std::span<const md::Block> before, std::span<const md::Block> after,
                                 SharedEnds known = {});

// Ids of `before` that `after` no longer has (each list holds an id once);
// `known` as above.
std::vector<std::uint64_t> removed_block_ids(std::span<const md::Block> before, std::span<const md::Block> after,
                                             SharedEnds known = {});

// Makes `into` equal to `from` but for the text, copying HTML only for the
// blocks between their shared ends: cheap when `into` is `from` one update
// earlier or later. An edit writes the new text over `into`'s itself.
void copy_document_state(md::Document& into, const md::Document& from);

}  // namespace quillnest::documents
