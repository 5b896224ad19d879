#pragma once

#include <string_view>

#include "doc/block_html.hpp"

struct cmark_node;

namespace quillnest::md {

// The CommonMark start condition of an HTML block when it is one of 1 to 5
// (the kinds that only their own end marker closes), read from the block's
// first line; 0 for any other line.
int html_start_condition(std::string_view block);

// Whether the last line of a fenced code block's source closes it.
bool fence_is_closed(std::string_view block, char fence_char, int fence_length);

// Kind of a top-level node whose source is `block`.
BlockKind classify_block(cmark_node* node, std::string_view block);

}  // namespace quillnest::md
