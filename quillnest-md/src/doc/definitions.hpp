#pragma once

#include <string_view>

namespace quillnest::md {

// Whether `text` may hold a link reference or footnote definition anywhere:
// at the start of a line, inside block quotes or list items, or as the end of
// a label that began on an earlier line. A definition changes blocks far
// away from it, so such a text is always rendered whole. Every definition has
// "]:" right after its label; lines without it are never suspected.
bool may_hold_definitions(std::string_view text);

}  // namespace quillnest::md
