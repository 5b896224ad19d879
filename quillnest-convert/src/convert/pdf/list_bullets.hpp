// List bullets of a PDF page that the reading order leaves on lines of
// their own: a bullet set well left of its item reads as a column of its
// own, all the bullets of a list before all its items. Where each bullet
// stands on the page tells which item it marks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillnest::convert {

// A word of the page and its box, as the page's word list gives them.
struct PageWord {
  std::string text;
  double left, top, right, bottom;
};

// Whether a line of the page's text is a bullet and nothing else.
bool has_lone_bullet(std::string_view page_text);

// The page's text with each lone bullet before the line that begins with
// the word beside it on the page; the text unchanged when a bullet's item
// cannot be told (`words` in the reading order of the text).
std::string join_lone_bullets(std::string_view page_text, const std::vector<PageWord>& words);

}  // namespace quillnest::convert
