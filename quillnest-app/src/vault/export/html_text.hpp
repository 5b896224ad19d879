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

}  // namespace quillnest::vault
