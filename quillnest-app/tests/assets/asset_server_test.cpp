#include "assets/asset_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>

#include "assets/asset_test_support.hpp"
#include "log/log.hpp"

namespace quillnest::assets {
namespace {

using ::testing::ElementsAre;
using testing::FakeAssets;
using testing::Files;
using testing::policy_directives;

constexpr std::string_view kPolicy = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";

const Files kSite = {
    {"/index.html", "<!doctype html><div id=\"app\"></div>"},
    {"/privacy.html", "<!doctype html><style nonce=\"__QUILLNEST_STYLE_NONCE__\"></style>"},
    {"/docs/index.html", "<!doctype html><p>docs</p>"},
    {"/notes", "<!DOCTYPE html><p>a page without an extension</p>"},
    {"/data", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    {"/assets/app.js", "export {};"},
};

// Installs a logger that captures every line from here on. It stays
// installed afterwards (the logger keeps the lines alive): a replaced logger
// is never freed.
struct DebugLines {
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  DebugLines() {
    log::Filter filter;
    filter.set(std::nullopt, log::Level::Debug);
    log::install(std::move(filter), false, [lines = lines](std::string_view line) { lines->emplace_back(line); });
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const std::string& line : *lines) {
      std::size_t start = line.find("] ") + 2;
      out.push_back(line.substr(start, line.size() - start - 1));  // without the line break
    }
    return out;
  }
};

TEST(AssetServer, FallbackChainAndItsDebugLines) {
  FakeAssets site(kSite);
  struct Case {
    std::string_view url;
    std::string_view served;  // a word of the page that answers
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"/", "id=\"app\"", {}},
      {"", "id=\"app\"", {}},
      {"/privacy", "<style", {"Asset `privacy` not found; fallback to privacy.html"}},
      {"/docs",
       "docs",
       {"Asset `docs` not found; fallback to docs.html", "Asset `docs` not found; fallback to docs/index.html"}},
      {"/settings/general",
       "id=\"app\"",
       {"Asset `settings/general` not found; fallback to settings/general.html",
        "Asset `settings/general` not found; fallback to settings/general/index.html",
        "Asset `settings/general` not found; fallback to index.html"}},
  };
  DebugLines lines;
  for (const Case& c : cases) {
    lines.lines->clear();
    AssetResponse r = serve_app_request(site.assets(), kPolicy, c.url);
    EXPECT_EQ(r.status, 200) << c.url;
    EXPECT_EQ(r.content_type, "text/html") << c.url;
    EXPECT_NE(r.body.find(c.served), std::string::npos) << c.url;
    EXPECT_TRUE(r.content_security_policy.has_value()) << c.url;
    EXPECT_EQ(lines.messages(), c.log) << c.url;
  }
}

TEST(AssetServer, NothingToServeIsA500NamingTheAsset) {
  FakeAssets site(Files{{"/logo.png", "png"}});
  AssetResponse r = serve_app_request(site.assets(), kPolicy, "/missing.js");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.content_type, "text/plain");
  EXPECT_EQ(r.body, "asset not found: missing.js");
  EXPECT_FALSE(r.content_security_policy);

  FakeAssets empty(Files{});
  EXPECT_EQ(serve_app_request(empty.assets(), kPolicy, "/").body, "asset not found: index.html");
}

TEST(AssetServer, DamagedStreamIsA500AndNotFound) {
  FakeAssets site(kSite);
  site.damage("/assets/app.js");
  DebugLines lines;
  AssetResponse r = serve_app_request(site.assets(), kPolicy, "/assets/app.js");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "asset cannot be decompressed: /assets/app.js");
  EXPECT_FALSE(lookup_asset(site.assets(), "/assets/app.js"));
  EXPECT_THAT(lines.messages(), ElementsAre("Asset `/assets/app.js` is damaged and cannot be decompressed",
                                            "Asset `/assets/app.js` is damaged and cannot be decompressed"));
}

TEST(AssetServer, ContentTypeFromExtensionThenContent) {
  FakeAssets site(kSite);
  struct Case {
    std::string_view url, type;
    bool policy;
  };
  const Case cases[] = {
      {"/assets/app.js", "text/javascript", false},
      {"/data", "image/png", false},
      {"/notes", "text/html", true},
  };
  for (const Case& c : cases) {
    AssetResponse r = serve_app_request(site.assets(), kPolicy, c.url);
    EXPECT_EQ(r.content_type, c.type) << c.url;
    EXPECT_EQ(r.content_security_policy.has_value(), c.policy) << c.url;
  }
}

TEST(AssetServer, EveryPlaceholderGetsItsOwnNonceInItsDirective) {
  FakeAssets site(Files{{"/index.html",
                    "<style nonce=\"__QUILLNEST_STYLE_NONCE__\"></style><style nonce=\"__QUILLNEST_STYLE_NONCE__\">"
                    "</style><script nonce=\"__QUILLNEST_SCRIPT_NONCE__\"></script>"}});
  AssetResponse r = serve_app_request(site.assets(), kPolicy, "/");
  ASSERT_TRUE(r.content_security_policy);
  EXPECT_EQ(r.body.find("__QUILLNEST_"), std::string::npos);

  std::vector<std::string> nonces;
  std::regex nonce_attr("nonce=\"([0-9]+)\"");
  for (std::sregex_iterator it(r.body.begin(), r.body.end(), nonce_attr), end; it != end; ++it) {
    nonces.push_back((*it)[1]);
  }
  ASSERT_EQ(nonces.size(), 3u);
  EXPECT_EQ(std::set<std::string>(nonces.begin(), nonces.end()).size(), 3u);

  auto directives = policy_directives(*r.content_security_policy);
  EXPECT_THAT(directives["style-src"], ElementsAre("'self'", "'unsafe-inline'", "'nonce-" + nonces[0] + "'",
                                                   "'nonce-" + nonces[1] + "'"));
  EXPECT_THAT(directives["script-src"],
              ElementsAre("'self'", "'sha256-main'", "'sha256-lazy'", "'nonce-" + nonces[2] + "'"));
  EXPECT_THAT(directives["default-src"], ElementsAre("'self'"));
}

TEST(AssetServer, MissingDirectiveStartsFromDefaultSrc) {
  FakeAssets site(Files{{"/index.html", "<style nonce=\"__QUILLNEST_STYLE_NONCE__\"></style>"}});
  AssetResponse r = serve_app_request(site.assets(), "default-src 'self' data:", "/");
  auto directives = policy_directives(*r.content_security_policy);
  EXPECT_THAT(directives["script-src"], ElementsAre("'self'", "data:", "'sha256-main'", "'sha256-lazy'"));
  ASSERT_EQ(directives["style-src"].size(), 3u);
  EXPECT_TRUE(directives["style-src"][2].starts_with("'nonce-"));
}

}  // namespace
}  // namespace quillnest::assets
