// Text that moves between block HTML and the page the export writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillnest::vault {

// Escapes text for element content: & < > and the double quote.
std::string html_escape(std::string_view text);

// The plain text of the first element named `tag` ("h1", "h2", "h3") in one
// block's HTML: markup inside it removed (a formula's MathML copy skipped,
// its visible rendering kept), the six common character references decoded,
// white space trimmed. The opening tag is matched in any ASCII letter case,
// the closing tag exactly. None when there is no complete element.
std::optional<std::string> heading_text(std::string_view html, std::string_view tag);

// Where the first "<h1", "<h2" and "<h3" (any ASCII case) start in one
// block's HTML; npos where there is none.
struct HeadingStarts {
  size_t h1 = std::string_view::npos, h2 = std::string_view::npos, h3 = std::string_view::npos;
};
// Takes the "<" at `at` as the start of its level when it opens a heading
// of a level not seen before; a walk over every "<" of a block in order
// thus finds the first of each.
void note_heading_start(std::string_view html, size_t at, HeadingStarts& starts);

// heading_text for an opening tag known to start at `open` (npos: none).
std::optional<std::string> heading_text_at(std::string_view html, size_t open, std::string_view tag);

}  // namespace quillnest::vault
