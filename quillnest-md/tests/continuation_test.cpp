/*
 * Checks the predicates that look ahead in a text from a given position and say what the next line
 * with text is like: indented, a list item, or there at all. Others tell whether the line around a
 * position is indented and whether a block quote goes on into the text after it. Each table test
 * prints its input on a mismatch, so a new case needs just one more row.
 */
#include <gtest/gtest.h>

#include "doc/continuation.hpp"

namespace quillnest::md {
namespace {

// Expected answers for a look from position 0. Blank lines are skipped first, so "\n\n  x" is
// judged by its third line. With nothing but blank lines ahead, all three are false.
struct LineCase {
  std::string text;
  bool indented;
  bool list_item;
  bool nonblank;
};

TEST(ContinuationPredicates, NextLine) {
  const std::vector<LineCase> cases = {
      {"", false, false, false},
      {"\n \n\t\n", false, false, false},
      {"\n\n  x", true, false, true},
      {"\r\n\tx", true, false, true},
      {"- a", false, true, true},
      {"+\tb", false, true, true},
      {"* ", false, true, true},
      {"-", false, true, true},  // an item whose text starts on the next line
      {"7.\r\n  text", false, true, true},
      {"-\r> quote", false, true, true},  // a lone carriage return ends a line too
      {"\r  x", true, false, true},
      {"123456789. x", false, true, true},
      {"1234567890. x", false, false, true},
      {"3) x\r\n", false, true, true},
      {"3)x", false, false, true},
      {" - a", true, false, true},
      {"\xe3\x80\x80\nx", false, false, true},  // an ideographic space line is blank
      {"-x", false, false, true},
      {"text", false, false, true},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(next_line_indented(c.text, 0), c.indented) << c.text;
    EXPECT_EQ(next_line_is_list_item(c.text, 0), c.list_item) << c.text;
    EXPECT_EQ(nonblank_line_follows(c.text, 0), c.nonblank) << c.text;
  }
}

// Position 3 is the line end after the item, so the next line with text is foo. Position 9 is the
// first space before bar.
TEST(ContinuationPredicates, LookFromThePosition) {
  const std::string text = "- a\n\nfoo\n  bar";
  EXPECT_TRUE(next_line_is_list_item(text, 0));
  EXPECT_FALSE(next_line_is_list_item(text, 3));
  EXPECT_FALSE(next_line_indented(text, 4));
  EXPECT_TRUE(next_line_indented(text, 9));
}

// A position answers for the line it lies in: 4 is the b behind two spaces, while 1 is the line
// feed that still belongs to the unindented a.
TEST(ContinuationPredicates, LineStartsIndented) {
  const std::string text = "a\n  b\n\tc";
  const std::vector<std::pair<std::uint64_t, bool>> cases = {{0, false}, {1, false}, {2, true}, {4, true}, {6, true}, {7, true}};
  for (const auto& [at, indented] : cases) EXPECT_EQ(line_starts_indented(text, at), indented) << at;
}

TEST(ContinuationPredicates, QuoteContinues) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"\n\npara", false},  // a blank line ends the quote
      {"\n# head", false},
      {"\nlazy line", true},
      {"para", true},
  };
  for (const auto& [region, continues] : cases) EXPECT_EQ(quote_continues(region, MarkdownOptions{}), continues) << region;
}

}  // namespace
}  // namespace quillnest::md
