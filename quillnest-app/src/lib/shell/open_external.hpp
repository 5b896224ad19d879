// Opening a web link in the user's browser.
#pragma once

#include <cstddef>
#include <string>

namespace quillnest::shell {

inline constexpr const char* kOnlyWebLinks = "仅允许打开 http/https 链接";
inline constexpr const char* kLinkTooLong = "链接过长（超过 64 KiB）";
inline constexpr const char* kThreadSpawnFailed = "failed to spawn thread";

// Parsing runs on the event loop, and international host names take time
// that grows with the square of their length: longer links are refused first.
inline constexpr std::size_t kMaxLinkBytes = 64 * 1024;

// Checks `raw` and hands the parser's serialisation of it, which is what was
// checked, to the desktop's launcher on a thread of its own; returns without
// waiting for the launcher. Throws ipc::CommandError with the refusal: a
// link longer than kMaxLinkBytes, the URL parser's message, or a scheme
// other than http and https.
void open_external(const std::string& raw);

}  // namespace quillnest::shell
