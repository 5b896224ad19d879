// The front-end's files, embedded at build time as Brotli streams in a
// perfect-hash table keyed by their path ("/index.html").
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/perfect_hash.hpp"

namespace quillnest::assets {

struct Asset {
  std::string_view path;
  std::string_view data;  // one Brotli stream
  std::size_t size;       // bytes once decompressed
};

// Further script-src sources of one HTML page.
struct PageHashes {
  std::string_view path;
  std::span<const std::string_view> hashes;
};

struct EmbeddedAssets {
  PerfectHashTable<Asset> asset_table;
  // "'sha256-…'" of every script, the main script first.
  std::span<const std::string_view> script_hashes;
  PerfectHashTable<PageHashes> page_hashes;
};

// The tables of this build (generated from frontend/dist).
const EmbeddedAssets& embedded_assets();

// The asset's bytes, or none when its stream is damaged (a correct build
// never has one).
std::optional<std::string> decompress_asset(const Asset& asset);

// The decompressed bytes of the asset at `path`, or none when there is no
// such asset (or its stream is damaged, which a correct build never has).
std::optional<std::string> lookup_asset(const EmbeddedAssets& assets, std::string_view path);
std::optional<std::string> lookup_asset(std::string_view path);

// The script-src sources an HTML page is sent with: every script hash, then
// the page's own.
std::vector<std::string_view> page_csp_hashes(const EmbeddedAssets& assets, std::string_view page_path);
std::vector<std::string_view> page_csp_hashes(std::string_view page_path);

}  // namespace quillnest::assets
