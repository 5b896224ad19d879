#include <gtest/gtest.h>

#include <regex>

#include "highlight.hpp"

namespace quillnest::render {
namespace {

TEST(ThemeCssTest, BothThemesGiveStablePrefixedCss) {
  const auto themes = load_theme_set();
  for (std::string_view name : {"base16-ocean.dark", "InspiredGitHub"}) {
    const std::string css = theme_css(*themes, name);
    EXPECT_FALSE(css.empty());
    EXPECT_EQ(css, theme_css(*themes, name));
    // Every class in every selector carries the prefix.
    const std::regex rule(R"(([^{}]*)\{[^{}]*\})");
    const std::string body = css.substr(css.find("*/") + 2);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), rule); it != std::sregex_iterator(); ++it) {
      const std::string selector = (*it)[1];
      const std::regex cls(R"(\.([A-Za-z0-9_+-]+))");
      int classes = 0;
      for (auto c = std::sregex_iterator(selector.begin(), selector.end(), cls); c != std::sregex_iterator(); ++c) {
        EXPECT_TRUE((*c)[1].str().starts_with("tok-")) << selector;
        ++classes;
      }
      EXPECT_GT(classes, 0) << selector;
    }
  }
}

TEST(ThemeCssTest, KnownScopesGetTheThemeColour) {
  const auto themes = load_theme_set();
  struct Case {
    std::string_view theme;
    std::vector<std::string_view> scopes;
    std::string_view colour;
    std::string_view css;
  };
  const Case cases[] = {
      {"base16-ocean.dark", {"source.c", "comment.line.double-slash.c"}, "#7e8993", ".tok-comment, "},
      {"base16-ocean.dark", {"source.python", "string.quoted.double.python"}, "#a3be8c", ".tok-string, "},
      {"base16-ocean.dark", {"source.rust", "keyword.control.rust"}, "#b48ead", ".tok-keyword, "},
      {"base16-ocean.dark", {"source.css", "meta.property-list.css", "support.type.property-name.css"},
       "#c0c5ce", ".tok-source.tok-css .tok-support.tok-type.tok-property-name {"},
      {"base16-ocean.dark", {"source.json", "support.type.property-name.json"}, "#8fa1b3",
       ".tok-support.tok-type.tok-property-name {"},
      {"InspiredGitHub", {"source.js", "comment.block.js"}, "#6a6c6a", ".tok-comment, "},
      {"InspiredGitHub", {"text.html.basic", "meta.tag.html", "entity.name.tag.html"}, "#487743",
       ".tok-entity.tok-name.tok-tag {"},
      {"InspiredGitHub", {"source.go", "string.quoted.double.go", "punctuation.definition.string.begin.go"},
       "#183691", ".tok-string, "},
  };
  for (const Case& c : cases) {
    const Theme* theme = themes->find(c.theme);
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->style_for(c.scopes).foreground, c.colour) << c.scopes.back();
    const std::string css = theme_css(*themes, c.theme);
    const std::size_t at = css.find(c.css);
    ASSERT_NE(at, std::string::npos) << c.css;
    EXPECT_NE(css.find(c.colour, at), std::string::npos);
  }
}

TEST(ThemeCssTest, UnknownThemeIsReportedByName) {
  try {
    theme_css(*load_theme_set(), "Solarized");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "内置主题 Solarized 缺失");
  }
}

}  // namespace
}  // namespace quillnest::render
