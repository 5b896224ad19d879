#pragma once

#include <string_view>

namespace quillnest::assets {

inline constexpr std::string_view kHtmlType = "text/html";

// The content type of an asset: from the extension of its path, else from
// its first bytes.
std::string_view content_type_of(std::string_view path, std::string_view bytes);

}  // namespace quillnest::assets
