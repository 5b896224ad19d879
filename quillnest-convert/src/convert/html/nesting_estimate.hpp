// A quick upper estimate of how deep a page's elements nest, read from its
// tags alone. The HTML parser slows down with the square of the nesting
// depth and cannot be interrupted, so a page nested far beyond any limit
// is refused before it is parsed.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillnest::convert {

// The deepest nesting the tags reach, counting at most up to `stop_at`
// (the answer is then `stop_at`). Elements that close themselves (void
// elements, a paragraph before a block, a list item before the next) are
// closed as the parser would.
std::uint64_t estimate_nesting(std::string_view html, std::uint64_t stop_at);

}  // namespace quillnest::convert
