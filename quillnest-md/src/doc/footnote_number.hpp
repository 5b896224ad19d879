#pragma once

#include <cstddef>
#include <string>

namespace quillnest::md {

// A footnote definition rendered alone opens a list of its own and would
// show "1."; starting that list at the definition's `number` makes it show
// the number its references show.
std::string number_footnote(std::string html, std::size_t number);

}  // namespace quillnest::md
