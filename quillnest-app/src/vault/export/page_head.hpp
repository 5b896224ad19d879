// The head both page forms share.
#pragma once

#include <string_view>

#include "vault/export/page_writer.hpp"

namespace quillnest::vault {

// From the doctype to "</head>": the light scheme, the title, the page CSS
// (left out when blank) and then the form's own CSS, so that its rules win.
void write_page_head(PageWriter& out, std::string_view escaped_title, std::string_view page_css,
                     std::string_view builtin_css);

}  // namespace quillnest::vault
