// Images stored in the workspace's "images" folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillnest::vault {

// "png", "jpg", "gif", "webp" or "svg" for an accepted MIME type (exact case).
std::optional<std::string_view> extension_for_mime(std::string_view mime);
// The MIME type of an image extension, ignoring ASCII case ("jpeg" too).
std::optional<std::string_view> mime_for_extension(std::string_view extension);

// True when `bytes` start like a file of that extension; an SVG must show
// "<svg" (any letter case) within its first 1024 bytes.
bool sniff_image_header(std::string_view bytes, std::string_view extension);

// "YYYYMMDD-hhmmss" of a time in whole seconds since 1970, always in UTC+8
// (a time before 1970 counts as 1970).
std::string paste_stamp(std::int64_t unix_seconds);

// Stores `bytes` as images/paste-{stamp}.{ext} (then -2, -3, ...: each name
// is reserved exclusively, so two images of one second never meet) and
// answers the path relative to `root`. Throws VaultError: `Io` when the
// folder cannot be made, `Adopt` when a link makes it lead out of the
// workspace or the image cannot be written.
std::string save_pasted_image(const std::string& root, std::string_view bytes, std::string_view extension);
std::string save_pasted_image(const std::string& root, std::string_view bytes, std::string_view extension,
                              std::int64_t unix_seconds);

}  // namespace quillnest::vault
