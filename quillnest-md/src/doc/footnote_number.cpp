#include "doc/footnote_number.hpp"

#include <string_view>

namespace quillnest::md {

std::string number_footnote(std::string html, std::size_t number) {
  constexpr std::string_view kOpening = "<section class=\"footnotes\" data-footnotes>\n<ol>";
  if (number <= 1 || !std::string_view(html).starts_with(kOpening)) return html;
  html.insert(kOpening.size() - 1, " start=\"" + std::to_string(number) + "\"");
  return html;
}

}  // namespace quillnest::md
