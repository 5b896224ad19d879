#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "doc/document.hpp"

namespace quillnest::md {

// Renders the whole `text` into `doc`'s blocks and text. Old ids pass to new
// blocks of the same HTML by a forward scan that allows one deletion or one
// insertion at a time; gives the ids newly handed out, in document order.
std::vector<std::uint64_t> render_full(Document& doc, std::string_view text);

}  // namespace quillnest::md
