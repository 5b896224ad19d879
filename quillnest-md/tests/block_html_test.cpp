#include <gtest/gtest.h>

#include "doc/block_html.hpp"
#include "doc/block_kind.hpp"

namespace quillnest::md {
namespace {

std::vector<RenderedBlock> render(std::string_view text) {
  auto blocks = render_blocks_html(text, MarkdownOptions{});
  EXPECT_TRUE(blocks.has_value());
  return blocks.value_or(std::vector<RenderedBlock>{});
}

using Span = std::pair<std::uint64_t, std::uint64_t>;

std::vector<Span> spans(std::string_view text) {
  std::vector<Span> out;
  for (const RenderedBlock& b : render(text)) out.emplace_back(b.start, b.end);
  return out;
}

TEST(RenderBlocksHtml, TwoLineParagraphBreaksHard) {
  const auto blocks = render("a\nb");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].html, "<p>a<br />\nb</p>\n");
}

TEST(RenderBlocksHtml, BlankTextGivesNoBlocks) {
  for (const char* text : {"", "  \n\n \t\n", "\xe3\x80\x80\n"}) EXPECT_TRUE(render(text).empty()) << text;
}

TEST(RenderBlocksHtml, SafeModeOmitsRawHtml) {
  const auto blocks = render("<div>x</div>\n\na <b>b</b>");
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].html, "<!-- raw HTML omitted -->\n");
  EXPECT_EQ(blocks[1].html, "<p>a <!-- raw HTML omitted -->b<!-- raw HTML omitted --></p>\n");
}

TEST(RenderBlocksHtml, ExtensionsAreOn) {
  const auto blocks = render("~~x~~ www.example.com\n\n- [x] done\n\n| a |\n|---|\n| 1 |\n\n```rust\nfn\n```");
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_NE(blocks[0].html.find("<del>x</del>"), std::string::npos);
  EXPECT_NE(blocks[0].html.find("<a href=\"http://www.example.com\">"), std::string::npos);
  EXPECT_NE(blocks[1].html.find("checked=\"\" disabled=\"\""), std::string::npos);
  EXPECT_NE(blocks[2].html.find("<table>"), std::string::npos);
  EXPECT_EQ(blocks[3].html, "<pre><code class=\"language-rust\">fn\n</code></pre>\n");
}

// The parser's own end positions are off for these; ends come from the text.
TEST(RenderBlocksHtml, BlockRangesFromTheSource) {
  const std::vector<std::pair<std::string, std::vector<Span>>> cases = {
      {"a\n\nb", {{0, 1}, {3, 4}}},
      {"Head\n===\npara", {{0, 8}, {9, 13}}},
      {"para\n\n\n    code\n\n\n\nnext", {{0, 4}, {7, 15}, {19, 23}}},
      {"- a\n- b\n\n\n<div>\n", {{0, 7}, {10, 15}}},
      {"<!-- x -->\n\nnext", {{0, 10}, {12, 16}}},
      {"<!-- a\nb\n-->\n\nnext", {{0, 12}, {14, 18}}},
      {"a  \n\n  b\t\n", {{0, 1}, {7, 8}}},
      {"a\r\rb\r\n\r\n  c", {{0, 1}, {3, 4}, {10, 11}}},
      {std::string("a\0b\n\n# h\0 z\n\ny", 14), {{0, 3}, {5, 11}, {13, 14}}},
      {"> q\nlazy\n\n```\ncode", {{0, 8}, {10, 18}}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(spans(text), expected) << text;
}

TEST(RenderBlocksHtml, Kinds) {
  const std::vector<std::pair<std::string, BlockKind>> cases = {
      {"> q", BlockKind::Quote},
      {"- a", BlockKind::List},
      {"    code", BlockKind::IndentedCode},
      {"```\nx", BlockKind::OpenFence},
      {"```\nx\n```", BlockKind::Plain},
      {"<!-- c -->", BlockKind::HtmlBlock},
      {"```", BlockKind::OpenFence},
      {"````\nx\n```", BlockKind::OpenFence},
      {"~~~\nx\n   ~~~~  \n\n", BlockKind::Plain},
      {"<script>\nx\n</script>", BlockKind::HtmlBlock},
      {"<?php x ?>", BlockKind::HtmlBlock},
      {"<!DOCTYPE html>", BlockKind::HtmlBlock},
      {"<![CDATA[x]]>", BlockKind::HtmlBlock},
      {"<div>\nx", BlockKind::Plain},
      {"# h", BlockKind::Plain},
      {"| a |\n|---|", BlockKind::Plain},
  };
  for (const auto& [text, kind] : cases) {
    const auto blocks = render(text);
    ASSERT_EQ(blocks.size(), 1u) << text;
    EXPECT_EQ(blocks[0].kind, kind) << text;
  }
}

TEST(HtmlStartCondition, FromTheFirstLine) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"<script>", 1}, {"   <PRE class=x>", 1}, {"<style", 1}, {"<textarea>", 1}, {"<scripts>", 0},
      {"<!-- x", 2},   {"<?x", 3},               {"<!DOCTYPE", 4}, {"<![CDATA[", 5}, {"<div>", 0},
      {"    <!--", 0}, {"<a href=x>", 0},
  };
  for (const auto& [line, condition] : cases) EXPECT_EQ(html_start_condition(line + "\nrest"), condition) << line;
}

TEST(RenderBlocksHtml, FootnotesShowTheirReferenceNumbers) {
  const std::string text = "Text[^b] and[^a].\n\n[^a]: Alpha\n\n[^b]: Beta\n";
  const auto blocks = render(text);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_NE(blocks[0].html.find("data-footnote-ref>1</a>"), std::string::npos);
  EXPECT_EQ(blocks[1].start, text.find("[^a]:"));
  EXPECT_EQ(blocks[2].start, text.find("[^b]:"));
  EXPECT_TRUE(blocks[1].html.starts_with("<section class=\"footnotes\" data-footnotes>\n<ol start=\"2\">\n<li id=\"fn-a\">"))
      << blocks[1].html;
  EXPECT_TRUE(blocks[2].html.starts_with("<section class=\"footnotes\" data-footnotes>\n<ol>\n<li id=\"fn-b\">"))
      << blocks[2].html;
}

TEST(RenderBlocksHtml, NestedFootnotesStayWithTheirBlock) {
  const std::string text = "x[^a][^b][^c]\n\n- item\n\n  [^a]: in list\n\n> [^b]: in quote\n\n[^c]: top\n\n    [^d]: in c\n";
  const auto blocks = render(text);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_TRUE(blocks[1].html.starts_with("<ul>"));
  EXPECT_NE(blocks[1].html.find("<li id=\"fn-a\">"), std::string::npos);
  EXPECT_TRUE(blocks[2].html.starts_with("<blockquote>"));
  EXPECT_NE(blocks[2].html.find("<ol start=\"2\">\n<li id=\"fn-b\">"), std::string::npos);
  EXPECT_NE(blocks[3].html.find("<ol start=\"3\">\n<li id=\"fn-c\">"), std::string::npos);
  EXPECT_EQ(blocks[3].start, text.find("[^c]:"));
  EXPECT_EQ(blocks[3].end, text.size() - 1);
  for (std::size_t i = 1; i < blocks.size(); ++i) EXPECT_LE(blocks[i - 1].end, blocks[i].start);
}

}  // namespace
}  // namespace quillnest::md
