#include <gtest/gtest.h>

#include "doc/figure_rule.hpp"

namespace quillnest::md {
namespace {

std::string only_html(std::string_view text, bool figures) {
  const auto blocks = figure_rule(MarkdownOptions{}, figures, text);
  if (!blocks || blocks->size() != 1) return "<not one block>";
  return blocks->front().html;
}

TEST(FigureRule, TitledImageBecomesFigure) {
  EXPECT_EQ(only_html("![alt](a.png \"Cap\")\n", true),
            "<figure><img src=\"a.png\" alt=\"alt\" title=\"Cap\" /><figcaption>Cap</figcaption></figure>\n");
}

TEST(FigureRule, OtherParagraphsStay) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"![alt](a.png)", "<p><img src=\"a.png\" alt=\"alt\" /></p>\n"},
      {"![a](a.png \"T\") ![b](b.png \"U\")",
       "<p><img src=\"a.png\" alt=\"a\" title=\"T\" /> <img src=\"b.png\" alt=\"b\" title=\"U\" /></p>\n"},
      {"![a](a.png \"T\") and text", "<p><img src=\"a.png\" alt=\"a\" title=\"T\" /> and text</p>\n"},
      {"# ![a](a.png \"T\")", "<h1><img src=\"a.png\" alt=\"a\" title=\"T\" /></h1>\n"},
  };
  for (const auto& [text, html] : cases) EXPECT_EQ(only_html(text, true), html) << text;
}

TEST(FigureRule, CaptionKeepsEscapes) {
  EXPECT_EQ(only_html("![x](p.png \"a&b\")", true),
            "<figure><img src=\"p.png\" alt=\"x\" title=\"a&amp;b\" /><figcaption>a&amp;b</figcaption></figure>\n");
}

TEST(FigureRule, SwitchedOff) {
  EXPECT_EQ(only_html("![alt](a.png \"Cap\")", false), "<p><img src=\"a.png\" alt=\"alt\" title=\"Cap\" /></p>\n");
}

TEST(FigureHtml, ShapesThatAreNotFigures) {
  const std::vector<std::string> cases = {
      "<p></p>\n", "<p><img /></p>", "<p><img src=\"a\" title=\"x /></p>", "<p><img src=\"a\"/></p>",
      "<p>text</p>\n", "<div><img src=\"a\" title=\"t\" /></div>",
  };
  for (const std::string& html : cases) EXPECT_FALSE(figure_html(html).has_value()) << html;
  EXPECT_EQ(figure_html("<p>\n <img src=\"s\" title=\"t\" /> \n</p>"),
            "<figure><img src=\"s\" title=\"t\" /><figcaption>t</figcaption></figure>");
}

}  // namespace
}  // namespace quillnest::md
