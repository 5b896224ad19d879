#pragma once

#include <string>
#include <string_view>

namespace quillnest::text {

// Appends `text` with "&", "<", ">" and '"' written as their entities, as
// the Markdown renderer writes text into HTML (text and attribute values alike).
void append_html_escaped(std::string& out, std::string_view text);

}  // namespace quillnest::text
