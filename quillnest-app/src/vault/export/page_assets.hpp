// The CSS and scripts built into every exported page.
#pragma once

#include <string_view>

namespace quillnest::vault {

extern const std::string_view kDocumentCss;
// Keeps the table of contents in step with the reading position.
extern const std::string_view kDocumentScript;

extern const std::string_view kDeckCss;
// Pages through the slides with the arrow, page and space keys.
extern const std::string_view kDeckScript;

}  // namespace quillnest::vault
