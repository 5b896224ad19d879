#pragma once

#include <cstdint>
#include <string_view>

#include "doc/markdown_options.hpp"

namespace quillnest::md {

// Whether the block that ends at a position can reach into what follows it.
// Each looks at the lines from byte `at` on, ended as the parser ends them (at
// a line feed, a CR LF pair or a lone carriage return).

// The first non-blank line at or after `at` begins with a space or a tab.
bool next_line_indented(std::string_view text, std::uint64_t at);

// The first non-blank line at or after `at` begins, at its first byte, with
// "-", "+", "*" or one to nine digits and "." or ")", then a space, a tab or
// the end of the line.
bool next_line_is_list_item(std::string_view text, std::uint64_t at);

// Some line at or after `at` is not blank.
bool nonblank_line_follows(std::string_view text, std::uint64_t at);

// The line holding byte `at` begins with a space or a tab.
bool line_starts_indented(std::string_view text, std::uint64_t at);

// Whether a block quote just before `region` would take the region's first
// line as a lazy continuation line.
bool quote_continues(std::string_view region, const MarkdownOptions& options);

}  // namespace quillnest::md
