#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "doc/document.hpp"
#include "doc/edit.hpp"

namespace quillnest::md {

struct UpdateResult {
  std::vector<std::uint64_t> ids;  // ids newly given, in document order
  bool full = false;               // the whole document was rendered again
  // The blocks the update replaced: `removed` blocks of the old list from
  // `from` became `added` blocks of the new one. Those before are as they
  // were, those after moved as a whole; a full render replaces them all.
  std::size_t from = 0;
  std::size_t removed = 0;
  std::size_t added = 0;

  friend bool operator==(const UpdateResult&, const UpdateResult&) = default;
};

// Brings `doc` (which still describes the text before the batch) to
// `new_text`, re-rendering only a window of blocks around `ranges` (ascending,
// as apply_edits gives them) and falling back to render_full wherever a
// local render could differ from a whole one: among those, an edit that
// changes what the window defines or the footnotes it refers to. The window
// is rendered with the definitions elsewhere that it may refer to. The new
// text becomes the document's text (moved in, so pass the rope's fresh copy
// as a temporary).
UpdateResult update_blocks(Document& doc, std::string new_text, std::span<const ChangedRange> ranges);

// The same for a `doc` that describes `old_text` kept elsewhere: `doc.text`
// is not read, and takes `new_text` (its buffer too), so that an editor
// holding the text before and after an edit copies neither into the other.
UpdateResult update_blocks(Document& doc, std::string_view old_text, std::string new_text,
                           std::span<const ChangedRange> ranges);

// Moves blocks[first..] by `delta` bytes and `line_delta` lines (lines move
// even when no byte offset does).
void shift_blocks(std::vector<Block>& blocks, std::size_t first, std::int64_t delta, std::int64_t line_delta);

}  // namespace quillnest::md
