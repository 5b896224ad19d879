// Small asset tables built in the test, and reading a policy header.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_table.hpp"

namespace quillnest::assets::testing {

using Files = std::vector<std::pair<std::string, std::string>>;

// An asset table of the given files (path → bytes), laid out as the
// generator lays out the embedded one.
class FakeAssets {
 public:
  explicit FakeAssets(const Files& files);

  // Replaces the stored stream of `path` by bytes that are no Brotli stream.
  void damage(std::string_view path);

  const EmbeddedAssets& assets() const { return assets_; }

 private:
  std::deque<std::string> text_;  // stable storage behind the views
  std::vector<Displacement> displacements_;
  std::vector<Asset> entries_;
  std::vector<std::string_view> script_hashes_;
  std::vector<Displacement> page_displacements_;
  std::vector<PageHashes> pages_;
  EmbeddedAssets assets_{};
};

// The sources of each directive of a policy text, by directive name.
std::map<std::string, std::vector<std::string>> policy_directives(std::string_view policy);

}  // namespace quillnest::assets::testing
