// Opening a web link in the user's browser.
#pragma once

#include <string>

namespace quillnest::shell {

inline constexpr const char* kOnlyWebLinks = "仅允许打开 http/https 链接";
inline constexpr const char* kLinkHasBlanks = "链接不能含有空格或控制字符";
inline constexpr const char* kThreadSpawnFailed = "failed to spawn thread";

// Checks `raw` and hands it, exactly as given, to the desktop's launcher on
// a thread of its own; returns without waiting for the launcher. Throws
// ipc::CommandError with the refusal: blanks or control characters, the URL
// parser's message, or a scheme other than http and https.
void open_external(const std::string& raw);

}  // namespace quillnest::shell
