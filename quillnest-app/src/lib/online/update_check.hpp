// The update check: the maker's release manifest `/latest.json`, fetched
// over HTTPS and passed to the page as `UpdateInfo`. The values are passed
// through as they stand; comparing versions is the page's business.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillnest::online {

// The platform whose entry of `platforms` names this build's download.
inline constexpr const char* kPlatformName = "linux";
inline constexpr const char* kUpdateUserAgent = "QuillNest-update-check";
// The answer of a build that names no update server.
inline constexpr const char* kNoUpdateService = "此版本未配置更新服务";
// Redirects followed, and the largest manifest read.
inline constexpr int kUpdateRedirects = 10;
inline constexpr std::size_t kManifestLimit = 1 << 20;

struct RemoteRelease {
  std::string version;
  std::optional<std::string> url;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::map<std::string, std::string>> platforms;
};

// The manifest: one JSON object with the five keys (others skipped, none
// twice) or an array of their values in order; nothing when it is not one.
std::optional<RemoteRelease> decode_remote_release(std::string_view body);

// Takes the platform's own download link as `url` when `platforms` has one.
void platform_url_override(RemoteRelease& release, std::string_view platform);

// {"version":…,"url":…,"notes":…,"pubDate":…}, null for a missing value.
std::string write_update_info(const RemoteRelease& release);

// The answer of `check_update` from the server at `origin`: `UpdateInfo`
// JSON, or "null" for a status outside 200 to 299. Throws
// ipc::CommandError with the transfer's text when nothing usable came.
std::string fetch_latest_release(const std::string& origin);

}  // namespace quillnest::online
