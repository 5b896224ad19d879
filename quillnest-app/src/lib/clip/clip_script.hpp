// The extraction script that a probe evaluates in its page.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace quillnest::clip {

// Longest result the page may send, in base64 characters; a larger page
// sends an error in its place.
inline constexpr std::size_t kMaxPayloadChars = 8 * 1024 * 1024;

// The script for the probe whose slot key is `key`. It waits for the page to
// show text and extracts what there is once `wait` has passed regardless.
std::string clip_extract_script(std::string_view key, std::chrono::milliseconds wait);

}  // namespace quillnest::clip
