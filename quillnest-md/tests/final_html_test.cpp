#include <gtest/gtest.h>

#include "doc/final_html.hpp"

namespace quillnest::md {
namespace {

TEST(FinalHtmlCache, TransformsOncePerId) {
  FinalHtmlCache cache;
  int calls = 0;
  const BlockHtmlTransform mark = [&](std::string_view html) {
    ++calls;
    return "[" + std::string(html) + "]";
  };
  const Block a{"<p>a</p>", 1, 0, 1, 1};
  EXPECT_EQ(cache.html_for(a, mark), "[<p>a</p>]");
  EXPECT_EQ(cache.html_for(a, mark), "[<p>a</p>]");
  EXPECT_EQ(calls, 1);
}

TEST(FinalHtmlCache, PruneDropsChangedAndGoneIds) {
  FinalHtmlCache cache;
  const BlockHtmlTransform same = [](std::string_view html) { return std::string(html); };
  const std::vector<Block> before = {{"a", 1, 0, 1, 1}, {"b", 2, 3, 4, 3}, {"c", 3, 6, 7, 5}};
  for (const Block& b : before) cache.html_for(b, same);
  const std::vector<Block> after = {{"a", 1, 0, 1, 1}, {"b2", 4, 3, 5, 3}, {"c", 3, 7, 8, 5}};
  const std::vector<std::uint64_t> changed = {4};
  cache.prune(changed, after);
  EXPECT_TRUE(cache.contains(1));
  EXPECT_FALSE(cache.contains(2));
  EXPECT_TRUE(cache.contains(3));
  EXPECT_EQ(cache.size(), 2u);
  cache.prune({}, {});
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace quillnest::md
