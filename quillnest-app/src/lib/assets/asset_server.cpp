#include "assets/asset_server.hpp"

#include <system_error>
#include <utility>

#include "assets/content_type.hpp"
#include "assets/page_policy.hpp"
#include "config/app_config.hpp"
#include "log/log.hpp"

namespace quillnest::assets {

namespace {

AssetResponse failure(std::string body) { return {500, "text/plain", std::move(body), std::nullopt}; }

// The first asset of the fallback chain for `path` (leading "/" removed).
const Asset* resolve(const EmbeddedAssets& assets, const std::string& path) {
  const std::pair<std::string, std::string> tries[] = {
      {path, path + ".html"},
      {path + ".html", path + "/index.html"},
      {path + "/index.html", "index.html"},
      {"index.html", ""},
  };
  for (const auto& [name, next] : tries) {
    if (const Asset* asset = assets.asset_table.find("/" + name)) return asset;
    if (!next.empty()) log::debug(log::kAppTarget, "Asset `" + path + "` not found; fallback to " + next);
  }
  return nullptr;
}

}  // namespace

AssetResponse serve_app_request(const EmbeddedAssets& assets, std::string_view configured_policy,
                                std::string_view url_path) {
  std::string path(url_path.starts_with('/') ? url_path.substr(1) : url_path);
  if (path.empty()) path = "index.html";

  const Asset* asset = resolve(assets, path);
  if (!asset) return failure("asset not found: " + path);
  std::optional<std::string> bytes = decompress_asset(*asset);
  if (!bytes) return failure("asset cannot be decompressed: " + std::string(asset->path));

  std::string type(content_type_of(asset->path, *bytes));
  if (type != kHtmlType) return {200, std::move(type), *std::move(bytes), std::nullopt};
  try {
    std::vector<std::string_view> hashes = page_csp_hashes(assets, asset->path);
    PolicedPage page = police_page(*std::move(bytes), configured_policy, hashes);
    return {200, std::move(type), std::move(page.body), std::move(page.policy)};
  } catch (const std::system_error& e) {
    log::error(log::kAppTarget, std::string("No nonce for ") + std::string(asset->path) + ": " + e.what());
    return failure(std::string("no random nonce available: ") + e.what());
  }
}

AssetResponse serve_app_request(std::string_view url_path) {
  return serve_app_request(embedded_assets(), config::build_app_config().content_security_policy, url_path);
}

}  // namespace quillnest::assets
