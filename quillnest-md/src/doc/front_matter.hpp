#pragma once

#include <cstdint>
#include <string_view>

namespace quillnest::md {

// Byte length of a leading front-matter block ("---" line, lines without a
// blank one, a closing "---" or "..." line with its line feed), or 0.
std::uint64_t front_matter_end(std::string_view text);

}  // namespace quillnest::md
