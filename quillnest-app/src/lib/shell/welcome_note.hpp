// The welcome note written on the first run.
#pragma once

#include <string_view>

namespace quillnest::shell {

inline constexpr const char* kWelcomeNoteName = "你好，写作者.md";

// UTF-8 without a byte-order mark, every line ended by CR LF.
std::string_view welcome_note_text();

}  // namespace quillnest::shell
