#pragma once

#include <cstddef>
#include <string_view>

namespace quillnest::md {

// Calls `f` with the text inside every innermost pair of square brackets of
// `text`, in order; a bracket after a backslash opens or closes nothing.
template <class F>
void for_each_bracketed(std::string_view text, F&& f) {
  std::size_t open = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      open = i;
    } else if (c == ']' && open != std::string_view::npos) {
      f(text.substr(open + 1, i - open - 1));
      open = std::string_view::npos;
    }
  }
}

}  // namespace quillnest::md
