#include <gtest/gtest.h>

#include <string>

#include "highlight.hpp"
#include "html_generator.hpp"

namespace quillnest::render {
namespace {

std::string highlight(std::string_view language, const std::string& code, SearchLimits limits = {}) {
  const auto syntaxes = load_syntax_set();
  ClassedHtmlGenerator generator(*syntaxes, *syntaxes->find_by_token(language), "tok-", limits);
  std::size_t start = 0;
  while (start < code.size()) {
    const std::size_t end = std::min(code.find('\n', start), code.size() - 1) + 1;
    generator.feed_line(std::string_view(code).substr(start, end - start));
    start = end;
  }
  return generator.finish();
}

TEST(WorkBoundsTest, OverlongLineIsPlainAndTheNextLineStartsAfresh) {
  // The long line opens a string that would otherwise swallow the next line.
  const std::string long_line = "var s = \"" + std::string(kMaxHighlightedLineBytes, 'a') + "\n";
  const std::string html = highlight("js", long_line + "var x = 1;\n");
  EXPECT_TRUE(html.starts_with("<span class=\"tok-source tok-js\">var s = &quot;aaa")) << html.substr(0, 80);
  EXPECT_NE(html.find("<span class=\"tok-storage tok-type tok-js\">var</span>"), std::string::npos);
  EXPECT_EQ(html.find("tok-string"), std::string::npos);
}

TEST(WorkBoundsTest, LineThatRunsOutOfRetriesIsPlain) {
  // Tiny retry limits stand in for a pathological pattern.
  const std::string html = highlight("js", "var x = \"a\";\n", SearchLimits{1, 1});
  EXPECT_EQ(html, "<span class=\"tok-source tok-js\">var x = &quot;a&quot;;\n</span>");
}

}  // namespace
}  // namespace quillnest::render
