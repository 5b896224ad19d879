// Answers the webview's requests to the application's own origin from the
// embedded assets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_table.hpp"

namespace quillnest::assets {

struct AssetResponse {
  int status;  // 200, or 500 when nothing could be served
  std::string content_type;
  std::string body;
  // The Content-Security-Policy header; HTML pages only.
  std::optional<std::string> content_security_policy;
};

// `url_path` is the request URL's path ("/", "/privacy", "/assets/x.js"),
// without query or fragment. A path that names no asset is tried with
// ".html", then "/index.html", then answered with index.html.
AssetResponse serve_app_request(const EmbeddedAssets& assets, std::string_view configured_policy,
                                std::string_view url_path);

// The same from this build's assets and its configured policy.
AssetResponse serve_app_request(std::string_view url_path);

}  // namespace quillnest::assets
