#include <gtest/gtest.h>

#include <vector>

#include "scope_selector.hpp"

namespace quillnest::render {
namespace {

TEST(ScopeSelectorTest, MatchesLikeTextMate) {
  struct Case {
    std::string_view selector;
    std::vector<std::string_view> scopes;
    bool matches;
  };
  const Case cases[] = {
      {"string", {"source.js", "string.quoted.double.js"}, true},
      {"strings", {"source.js", "string.quoted.double.js"}, false},
      {"source.js string", {"source.js", "meta.block", "string.quoted"}, true},
      {"string source.js", {"source.js", "string.quoted"}, false},
      {"text.html - comment.block", {"text.html.basic", "comment.block.html"}, false},
      {"text.html - comment.block", {"text.html.basic", "meta.tag"}, true},
      {"text.html - (comment.block, text.html meta.embedded)", {"text.html.basic", "meta.embedded.block"}, false},
      {"text.html - (comment.block, text.html meta.embedded)", {"text.html.basic", "source.css"}, true},
      // "*" is no selector character: this reads as three elements, none matching.
      {"meta.tag.*.*.html", {"text.html.basic", "meta.tag.*.*.html"}, false},
  };
  for (const Case& c : cases) {
    const auto alternatives = ScopeSelector::parse(c.selector);
    ASSERT_FALSE(alternatives.empty());
    bool any = false;
    for (const auto& alternative : alternatives)
      any = any || alternative.matches(c.scopes);
    EXPECT_EQ(any, c.matches) << c.selector;
  }
}

TEST(ScopeSelectorTest, PriorityPrefixesAndAlternatives) {
  const auto alternatives = ScopeSelector::parse("L:meta.block.repeat, R:source.x, text");
  ASSERT_EQ(alternatives.size(), 3u);
  EXPECT_EQ(alternatives[0].priority, -1);
  EXPECT_EQ(alternatives[1].priority, 1);
  EXPECT_EQ(alternatives[2].priority, 0);
}

}  // namespace
}  // namespace quillnest::render
