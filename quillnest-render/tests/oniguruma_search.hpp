#pragma once
// A bare Oniguruma search for tests, kept apart from GoogleTest, whose
// headers bring the C library's regex.h into conflict with Oniguruma's.

#include <string_view>
#include <vector>

struct re_pattern_buffer;

namespace quillnest::render::testing {

// The match's start (or Oniguruma's negative result) followed by the start
// and end of every group; retries at one position are bounded.
std::vector<int> search_once(re_pattern_buffer* regex, std::string_view text, int from);

// The pattern compiled exactly as given, as the highlighter compiles
// patterns; null when Oniguruma refuses it. Freed with `release`.
re_pattern_buffer* compile_verbatim(std::string_view pattern);
void release(re_pattern_buffer* regex);

}  // namespace quillnest::render::testing
