#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "doc/document.hpp"
#include "doc/side_by_side.hpp"

namespace quillnest::md {

// Renders the whole `text` into `doc`'s blocks and text, its blocks spread
// by `side_by_side`. Old ids pass to new blocks of the same HTML by a
// forward scan that allows one deletion or one insertion at a time; gives
// the ids newly handed out, in document order.
std::vector<std::uint64_t> render_full(Document& doc, std::string_view text,
                                       const SideBySide& side_by_side = one_after_another);

}  // namespace quillnest::md
