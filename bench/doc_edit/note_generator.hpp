#pragma once

#include <cstddef>
#include <string>

namespace quillnest::bench {

// A note of about `bytes` bytes of mixed Markdown: headings, English and
// Chinese paragraphs, lists, quotes, fenced code, tables. Deterministic.
std::string generate_note(std::size_t bytes);

}  // namespace quillnest::bench
