#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "doc/block.hpp"
#include "doc/block_html.hpp"

namespace quillnest::md {

// A footnote reference shows its note's number, and its link the count of
// references to that note before it: both come from the whole document, so a
// region rendered on its own gets them wrong. When the references of `fresh`
// are, note for note, those of the blocks `old` it replaces, each takes back
// its old rendering and this answers true; otherwise the numbering has
// changed and it answers false.
bool restore_footnote_numbers(std::span<const Block> old, std::vector<RenderedBlock>& fresh);

// Whether two versions of a region refer to footnotes alike as far as the
// numbering can tell: the same footnote labels in the same order, and none
// near an image, whose description counts a reference without showing it.
bool same_footnote_references(std::string_view before, std::string_view after);

}  // namespace quillnest::md
