// The content security policy one HTML response is sent with: the
// configured policy, the script hashes, and a fresh nonce for every nonce
// placeholder in the page.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillnest::assets {

// Written into a page where its element is to carry this response's nonce.
inline constexpr std::string_view kStyleNoncePlaceholder = "__QUILLNEST_STYLE_NONCE__";
inline constexpr std::string_view kScriptNoncePlaceholder = "__QUILLNEST_SCRIPT_NONCE__";

struct PolicedPage {
  std::string body;    // the page with its placeholders replaced
  std::string policy;  // the Content-Security-Policy header of this response
};

// Throws std::system_error when no random nonce can be drawn.
PolicedPage police_page(std::string body, std::string_view configured_policy,
                        std::span<const std::string_view> script_hashes);

}  // namespace quillnest::assets
