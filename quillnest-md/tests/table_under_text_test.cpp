// A table right under a line of text takes that line as its header row; the
// lines above stay a paragraph of their own, and nothing else of the note may
// vanish, whether the note is opened that way or the table is typed into it.
#include <gtest/gtest.h>

#include "doc/render_full.hpp"
#include "reference_html.hpp"
#include "test_support.hpp"

namespace quillnest::md {
namespace {

struct TableCase {
  const char* name;
  std::string before;  // the note up to where the table goes
  std::string table;   // typed one character at a time
  std::string after;
};

const std::vector<TableCase> kCases = {
    {"one_text_line", "# Notes\n\nIntro.\n\nResults:\n", "| a | b |\n| - | - |\n| 1 | 2 |\n", "\nClosing words.\n"},
    {"two_text_lines", "# Notes\n\nFirst line\nsecond line\n", "| a |\n|---|\n| x |\n", "\n## Next\n\nMore.\n"},
    {"under_a_list_item", "Intro.\n\n- item\n", "  | a |\n  |---|\n  | 1 |\n", "\nAfter the list.\n"},
    {"under_a_quote", "Intro.\n\n> quote\n", "> | a |\n> |---|\n", "\nAfter the quote.\n"},
};

Document rendered(const std::string& text) {
  Document doc;
  doc.figures = false;
  render_full(doc, text);
  return doc;
}

void expect_same_blocks(const Document& got, const Document& want, const std::string& context) {
  ASSERT_EQ(got.blocks.size(), want.blocks.size()) << context;
  for (std::size_t i = 0; i < want.blocks.size(); ++i) {
    EXPECT_EQ(got.blocks[i].html, want.blocks[i].html) << "block " << i << "\n" << context;
    EXPECT_EQ(got.blocks[i].start, want.blocks[i].start) << "block " << i << "\n" << context;
    EXPECT_EQ(got.blocks[i].end, want.blocks[i].end) << "block " << i << "\n" << context;
    EXPECT_EQ(got.blocks[i].line, want.blocks[i].line) << "block " << i << "\n" << context;
  }
}

TEST(TableUnderText, TheLinesAboveStayAParagraph) {
  const Document doc = rendered("a\n|b|\n|-|\n");
  ASSERT_EQ(doc.blocks.size(), 2u);
  EXPECT_EQ(doc.blocks[0], (Block{"<p>a</p>\n", 0, 0, 1, 1}));
  EXPECT_EQ(doc.blocks[1].start, 2u);
  EXPECT_EQ(doc.blocks[1].end, 9u);
  EXPECT_EQ(doc.blocks[1].line, 2u);
  EXPECT_TRUE(doc.blocks[1].html.starts_with("<table>")) << doc.blocks[1].html;

  // Two lines above an indented header row and a body row.
  const Document two = rendered("x\n\na\nb\n  |h|\n|-|\n|c|\n\nz");
  ASSERT_EQ(two.blocks.size(), 4u);
  EXPECT_EQ(two.blocks[1], (Block{"<p>a<br />\nb</p>\n", 1, 3, 6, 3}));
  EXPECT_EQ(two.blocks[2].start, 9u);
  EXPECT_EQ(two.blocks[2].end, 20u);
  EXPECT_EQ(two.blocks[3].line, 9u);
}

TEST(TableUnderText, OpenedWholeRendersAsTheWholeDocument) {
  for (const TableCase& c : kCases) {
    const std::string text = c.before + c.table + c.after;
    EXPECT_EQ(test::html_of_blocks(rendered(text)), test::whole_document_html(text)) << c.name;
  }
}

TEST(TableUnderText, TypedCharacterByCharacter) {
  for (const TableCase& c : kCases) {
    test::OpenText open(c.before + c.after);
    open.doc.figures = false;
    render_full(open.doc, open.rope.to_string());
    std::uint64_t at = test::to_utf16(c.before).size();
    for (char ch : c.table) {
      open.edit({Edit{std::string(1, ch), at, at}});
      ++at;
      const std::string text = open.rope.to_string();
      const std::string context = std::string(c.name) + ", typed so far:\n" + text;
      EXPECT_EQ(test::html_of_blocks(open.doc), test::whole_document_html(text)) << context;
      expect_same_blocks(open.doc, rendered(text), context);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace quillnest::md
