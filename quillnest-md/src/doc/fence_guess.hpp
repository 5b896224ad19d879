#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillnest::md {

// The HTML that the code blocks of `text` most likely render to, read from
// its fences alone, in text order, long before a parse could tell: a fence
// opened at the left margin with a plain info string and closed there makes
// a code block whose HTML is known from its lines, unless something around
// it changes their meaning (an HTML block it stands in, say). So a guess may
// be wrong: a caller keeps what it made of one only for a block of the same
// HTML.
std::vector<std::string> guess_fenced_code_html(std::string_view text);

}  // namespace quillnest::md
