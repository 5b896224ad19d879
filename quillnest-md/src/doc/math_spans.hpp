#pragma once

#include <cstddef>
#include <string_view>

struct cmark_syntax_extension;

namespace quillnest::md {

// The class of the element that holds one formula of the block HTML.
inline constexpr std::string_view kMathClass = "md-math";

// Where the formula that opens at `text[at]` (a "$") ends, exclusive: "$$",
// the shortest text of at least one character, "$$"; else "$", the shortest
// text of at least one character without "$" or a line end, "$". Gives 0 when
// none opens there.
std::size_t formula_end(std::string_view text, std::size_t at);

// The parser extension that takes every formula of inline text before any
// other inline rule can reach into it (only a code span or an escape that
// begins before it comes first), and renders it as its source characters,
// HTML-escaped, inside a span of class `kMathClass`; in an image description
// it is plain text. One instance for the process, never freed.
cmark_syntax_extension* math_extension();

}  // namespace quillnest::md
