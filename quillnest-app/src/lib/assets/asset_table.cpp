#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include "log/log.hpp"

namespace quillnest::assets {

std::optional<std::string> decompress_asset(const Asset& asset) {
  std::string out(asset.size, '\0');
  std::size_t written = out.size();
  auto result = BrotliDecoderDecompress(asset.data.size(), reinterpret_cast<const std::uint8_t*>(asset.data.data()),
                                        &written, reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != asset.size) {
    log::error(log::kAppTarget, "Asset `" + std::string(asset.path) + "` is damaged and cannot be decompressed");
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> lookup_asset(const EmbeddedAssets& assets, std::string_view path) {
  const Asset* asset = assets.asset_table.find(path);
  if (!asset) return std::nullopt;
  return decompress_asset(*asset);
}

std::optional<std::string> lookup_asset(std::string_view path) { return lookup_asset(embedded_assets(), path); }

std::vector<std::string_view> page_csp_hashes(const EmbeddedAssets& assets, std::string_view page_path) {
  std::vector<std::string_view> hashes(assets.script_hashes.begin(), assets.script_hashes.end());
  if (const PageHashes* page = assets.page_hashes.find(page_path)) {
    hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
  }
  return hashes;
}

std::vector<std::string_view> page_csp_hashes(std::string_view page_path) {
  return page_csp_hashes(embedded_assets(), page_path);
}

}  // namespace quillnest::assets
