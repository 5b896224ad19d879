// The table of this build against the dist folder it was generated from.
#include <openssl/evp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "assets/asset_server.hpp"
#include "assets/asset_test_support.hpp"
#include "config/app_config.hpp"

namespace quillnest::assets {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using testing::policy_directives;

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// path ("/assets/x.js") → bytes of every file of the front-end build.
std::map<std::string, std::string> dist_files() {
  std::map<std::string, std::string> files;
  const fs::path dist = QUILLNEST_FRONTEND_DIST;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) {
      files["/" + entry.path().lexically_relative(dist).generic_string()] = read_file(entry.path());
    }
  }
  return files;
}

std::string sha256_source(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string b64(4 * ((size + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, static_cast<int>(size));
  return "'sha256-" + b64 + "'";
}

TEST(EmbeddedAssets, EveryDistFileIsFoundAndByteIdentical) {
  auto files = dist_files();
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(embedded_assets().asset_table.entries.size(), files.size());
  for (const auto& [path, bytes] : files) {
    std::optional<std::string> found = lookup_asset(path);
    ASSERT_TRUE(found) << path;
    EXPECT_TRUE(*found == bytes) << path;
  }
  for (const std::string_view page : {"/index.html", "/privacy.html", "/logo.png"}) {
    EXPECT_TRUE(files.contains(std::string(page))) << page;
  }
}

TEST(EmbeddedAssets, NearMissPathsAreNotFound) {
  auto files = dist_files();
  for (const auto& [path, bytes] : files) {
    std::string upper = path, bumped = path, first = path;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    bumped.back() = static_cast<char>(bumped.back() + 1);
    first[1] = static_cast<char>(first[1] ^ 0x20);
    for (const std::string& miss :
         {upper, bumped, first, path.substr(1), path + "/", path + "x", path.substr(0, path.size() - 1)}) {
      if (files.contains(miss)) continue;
      EXPECT_FALSE(lookup_asset(miss)) << miss;
    }
  }
}

TEST(EmbeddedAssets, PagePathsServeTheirHostPage) {
  auto files = dist_files();
  const std::string& index = files.at("/index.html");
  for (std::string_view url : {"/", "", "/index.html", "/no/such/page"}) {
    AssetResponse r = serve_app_request(url);
    EXPECT_EQ(r.status, 200) << url;
    EXPECT_EQ(r.content_type, "text/html") << url;
    EXPECT_TRUE(r.body == index) << url;
    EXPECT_TRUE(r.content_security_policy) << url;
  }
  AssetResponse privacy = serve_app_request("/privacy");
  EXPECT_EQ(privacy.content_type, "text/html");
  EXPECT_EQ(std::regex_replace(privacy.body, std::regex("nonce=\"[0-9]+\""), "nonce=\"__QUILLNEST_STYLE_NONCE__\""),
            files.at("/privacy.html"));
}

TEST(EmbeddedAssets, PrivacyNonceIsFreshAndMatchesTheHeader) {
  std::set<std::string> seen;
  for (int i = 0; i < 2; ++i) {
    AssetResponse r = serve_app_request("/privacy.html");
    ASSERT_TRUE(r.content_security_policy);
    std::smatch in_page;
    ASSERT_TRUE(std::regex_search(r.body, in_page, std::regex("<style nonce=\"([0-9]+)\">")));
    auto style_src = policy_directives(*r.content_security_policy)["style-src"];
    std::vector<std::string> nonces;
    std::copy_if(style_src.begin(), style_src.end(), std::back_inserter(nonces),
                 [](const std::string& s) { return s.starts_with("'nonce-"); });
    EXPECT_THAT(nonces, ElementsAreArray({"'nonce-" + in_page[1].str() + "'"}));
    seen.insert(in_page[1]);
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST(EmbeddedAssets, IndexPolicyKeepsUnsafeInlineAndListsTheScriptDigests) {
  auto files = dist_files();
  std::vector<std::string> scripts;
  for (const auto& [path, bytes] : files) {
    if (path.ends_with(".js")) scripts.push_back(path);
  }
  ASSERT_FALSE(scripts.empty());
  const std::string& index = files.at("/index.html");
  std::stable_sort(scripts.begin(), scripts.end(),
                   [&](const std::string& a, const std::string& b) { return index.find(a) < index.find(b); });
  ASSERT_NE(index.find(scripts.front()), std::string::npos) << "the main script comes first";
  std::vector<std::string> expected = {"'self'"};
  for (const std::string& s : scripts) expected.push_back(sha256_source(files.at(s)));

  AssetResponse r = serve_app_request("/");
  ASSERT_TRUE(r.content_security_policy);
  EXPECT_EQ(r.content_security_policy->find("nonce-"), std::string::npos);
  auto directives = policy_directives(*r.content_security_policy);
  EXPECT_THAT(directives["style-src"], Contains("'unsafe-inline'"));
  EXPECT_THAT(directives["script-src"], ElementsAreArray(expected));
  EXPECT_EQ(policy_directives(config::build_app_config().content_security_policy).size(), directives.size());
}

TEST(EmbeddedAssets, FilesCarryTheirContentTypes) {
  auto files = dist_files();
  for (const auto& [path, bytes] : files) {
    AssetResponse r = serve_app_request(path);
    std::string ext = fs::path(path).extension().string();
    const std::map<std::string, std::string> expected = {
        {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"}, {".png", "image/png"}};
    if (expected.contains(ext)) {
      EXPECT_EQ(r.content_type, expected.at(ext)) << path;
    }
    EXPECT_EQ(r.content_security_policy.has_value(), ext == ".html") << path;
  }
  // The logo: a 512 x 512 RGBA PNG.
  const std::string& logo = files.at("/logo.png");
  ASSERT_GT(logo.size(), 26u);
  auto be32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(logo[at])) << 24 | std::uint32_t(std::uint8_t(logo[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(logo[at + 2])) << 8 | std::uint8_t(logo[at + 3]);
  };
  EXPECT_EQ(logo.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(16), 512u);
  EXPECT_EQ(be32(20), 512u);
  EXPECT_EQ(logo[24], 8);
  EXPECT_EQ(logo[25], 6);
}

}  // namespace
}  // namespace quillnest::assets
