#include <gtest/gtest.h>

#include <optional>

#include "test_support.hpp"

namespace quillnest::md {
namespace {

using test::OpenText;
using test::replace_first;
using Ids = std::vector<std::uint64_t>;

struct EditCase {
  const char* name;
  std::string text;
  std::string from;  // replaced at its first occurrence ("" inserts at 0)
  std::string to;
  bool full;
  std::optional<Ids> ids;    // every block's id afterwards
  std::optional<Ids> fresh;  // the ids the update reports
};

class UpdateBlocks : public ::testing::TestWithParam<EditCase> {};

TEST_P(UpdateBlocks, RendersWhatItMustAndKeepsIds) {
  const EditCase& c = GetParam();
  OpenText open(c.text);
  const UpdateResult result = open.edit({replace_first(c.text, c.from, c.to)});
  EXPECT_EQ(result.full, c.full);
  if (c.ids) {
    EXPECT_EQ(open.ids(), *c.ids);
  }
  if (c.fresh) {
    EXPECT_EQ(result.ids, *c.fresh);
  }

  Document whole;
  whole.options = open.doc.options;
  render_full(whole, open.rope.to_string());
  ASSERT_EQ(open.doc.blocks.size(), whole.blocks.size());
  for (std::size_t i = 0; i < whole.blocks.size(); ++i) {
    EXPECT_EQ(open.doc.blocks[i].html, whole.blocks[i].html) << i;
    EXPECT_EQ(open.doc.blocks[i].start, whole.blocks[i].start) << i;
    EXPECT_EQ(open.doc.blocks[i].end, whole.blocks[i].end) << i;
    EXPECT_EQ(open.doc.blocks[i].line, whole.blocks[i].line) << i;
  }
  EXPECT_EQ(open.doc.text, open.rope.to_string());
}

std::string quote_run(int quotes) {
  std::string text = "intro";
  for (int i = 0; i < quotes; ++i) text += "\n\n> quote " + std::to_string(i);
  return text + "\n\nend";
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UpdateBlocks,
    ::testing::Values(
        EditCase{"typing_in_a_middle_paragraph", "one\n\ntwo\n\nthree", "two", "twxo", false, Ids{0, 3, 2}, Ids{3}},
        EditCase{"adding_a_reference_definition", "one\n\ntwo\n\nthree", "three", "three\n\n[a]: /x", true, Ids{0, 1, 2}, Ids{}},
        EditCase{"editing_beside_a_definition", "[a]: /x\n\ntwo\n\nthree", "two", "twx", true, Ids{2, 1}, Ids{2}},
        EditCase{"editing_beside_a_footnote", "x[^n]\n\n[^n]: note\n\nmore", "more", "mores", true, std::nullopt, std::nullopt},
        EditCase{"enter_twice_splits_a_paragraph", "one\n\ntwo words\n\nthree", "two words", "two\n\nwords", false,
                 Ids{3, 4, 5, 6}, Ids{3, 4, 5, 6}},
        EditCase{"deleting_a_middle_paragraph", "a\n\nb\n\nc", "b\n\n", "", false, Ids{3, 4}, Ids{3, 4}},
        EditCase{"lazy_line_under_the_only_quote", "> q", "> q", "> q\nlazy", false, Ids{1}, Ids{1}},
        EditCase{"lazy_quote_probe", "> q\n\n  indented\n\nthird\n\nfourth", "third", "thirds", true, std::nullopt,
                 std::nullopt},
        EditCase{"closing_fence_deleted", "```\ncode\n```\n\npara\n\nmore", "code\n```", "code\n", true, std::nullopt, std::nullopt},
        EditCase{"typing_in_a_final_open_fence", "para\n\n```\ncode", "code", "codes", false, Ids{0, 2}, Ids{2}},
        EditCase{"typing_at_offset_zero", "one\n\ntwo", "", "x", false, Ids{2, 1}, Ids{2}},
        EditCase{"enter_at_offset_zero", "# Title\n\ntwo\n\nthree", "", "\n", false, Ids{0, 1, 2}, Ids{}},
        EditCase{"typing_before_a_leading_blank_line", "\n\none\n\ntwo", "", "x", false, Ids{2, 3, 1}, Ids{2, 3}},
        EditCase{"front_matter_typed_at_offset_zero", "title: a\n---\n\n# Head\n\nbody", "", "---\n", false,
                 std::nullopt, std::nullopt},
        EditCase{"front_matter_opening_line_broken", "---\ntitle: a\n---\n\n# Head\n\nbody", "---\nt", "--x\nt",
                 false, std::nullopt, std::nullopt},
        EditCase{"after_indented_code", "para\n\n    code\n\nafter\n\nlast", "after", "afterx", true, std::nullopt,
                 std::nullopt},
        EditCase{"space_becomes_line_feed", "one two\n\nthree\n\nfour", " ", "\n", false, Ids{3, 1, 2}, Ids{3}},
        EditCase{"run_of_quotes_within_the_cap", quote_run(3), "quote 0", "quote 0!", false, std::nullopt, std::nullopt},
        EditCase{"run_of_quotes_past_the_cap", quote_run(30), "quote 10", "quote 10!", true, std::nullopt, std::nullopt},
        EditCase{"last_definition_deleted", "see [a]\n\nmid\n\n[a]: /x\n\nend", "[a]: /x\n\n", "", true, std::nullopt,
                 std::nullopt},
        EditCase{"beside_a_definition_inside_a_quote", "[a] ref\n\n> [a]: /x\n\nother", "other", "others", false,
                 Ids{0, 1, 3}, Ids{3}},
        EditCase{"beside_a_definition_inside_a_list_item", "[a] ref\n\n- [a]: /x\n\nother", "other", "others", false,
                 Ids{0, 1, 3}, Ids{3}},
        EditCase{"typing_far_from_a_definition", "see [a] here\n\nmid\n\nthird\n\n[a]: /x", "mid", "mild", false,
                 Ids{0, 3, 2}, Ids{3}},
        EditCase{"typing_beside_a_reference", "intro\n\nsee [a] here\n\nthird\n\nfourth\n\n[a]: /x", "here", "there",
                 false, Ids{0, 4, 2, 3}, Ids{4}},
        EditCase{"typing_beside_a_later_reference_to_a_note", "a[^n]\n\nx\n\nb[^n] c\n\nd\n\n[^n]: note", " c", " cc",
                 false, Ids{0, 1, 5, 3, 4}, Ids{5}},
        EditCase{"definition_above_a_table", "intro\n\n[a]: /z\n--\n| h |\n|---|\n\nmid\n\nsee [a] here\n\nlast", "here",
                 "there", false, Ids{0, 1, 2, 3, 6, 5}, Ids{6}},
        EditCase{"renaming_a_definition", "see [a]\n\nmid\n\nend\n\n[a]: /x", "[a]:", "[b]:", true, std::nullopt, std::nullopt},
        EditCase{"changing_a_definition", "see [a]\n\nmid\n\nend\n\n[a]: /x", "/x", "/y", true, std::nullopt,
                 std::nullopt},
        EditCase{"adding_a_reference_to_a_note", "a[^n]\n\nx\n\nb\n\nd\n\n[^n]: note", "b", "b[^n]", true, std::nullopt,
                 std::nullopt},
        EditCase{"referring_to_a_label_named_otherwise", "intro\n\nsee [A  B] here\n\nthird\n\nfourth\n\n[a b]: /x",
                 "here", "there", false, Ids{0, 4, 2, 3}, Ids{4}},
        EditCase{"footnote_definition_deleted", "x[^n]\n\n[^n]: note\n\nend", "[^n]: note", "", true, std::nullopt,
                 std::nullopt},
        EditCase{"other_white_space_is_a_paragraph", "para\n\n\u00a0\n\n> quote\n\nlast", "> quote\n\nlast", "", true,
                 std::nullopt, std::nullopt},
        EditCase{"lone_carriage_return_ends_a_line", "- a\n\n<div>\n\n-\r> q", "<div>", "text", false, std::nullopt,
                 std::nullopt},
        EditCase{"crlf_paragraphs", "one\r\n\r\ntwo\r\n\r\nthree", "two", "twxo", false, Ids{0, 3, 2}, Ids{3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateBlocks, LinesMoveWithoutOffsets) {
  OpenText open("one two\n\nthree\n\nfour");
  open.edit({Edit{"\n", 3, 4}});
  ASSERT_EQ(open.doc.blocks.size(), 3u);
  EXPECT_EQ(open.doc.blocks[1].line, 4u);
  EXPECT_EQ(open.doc.blocks[2].line, 6u);
}

TEST(UpdateBlocks, DeletedDefinitionLeavesNoStaleLink) {
  OpenText open("see [a]\n\nmid\n\n[a]: /x\n\nend");
  EXPECT_EQ(open.doc.blocks.front().html, "<p>see <a href=\"/x\">a</a></p>\n");
  open.edit({replace_first(open.doc.text, "[a]: /x\n\n", "")});
  EXPECT_EQ(open.doc.blocks.front().html, "<p>see [a]</p>\n");
}

TEST(UpdateBlocks, DeletingEverythingThenTyping) {
  OpenText open("only");
  const UpdateResult cleared = open.edit({Edit{"", 0, 4}});
  EXPECT_EQ(cleared, (UpdateResult{{}, false, 0, 1, 0}));
  EXPECT_TRUE(open.doc.blocks.empty());
  const UpdateResult typed = open.edit({Edit{"new", 0, 0}});
  EXPECT_TRUE(typed.full);
  EXPECT_EQ(open.ids(), Ids{1});
}

TEST(UpdateBlocks, EmptyBatchChangesNothing) {
  OpenText open("one\n\ntwo");
  const UpdateResult result = update_blocks(open.doc, "something else", {});
  EXPECT_EQ(result, (UpdateResult{{}, false}));
  EXPECT_EQ(open.doc.text, "one\n\ntwo");
  EXPECT_EQ(open.ids(), (Ids{0, 1}));
}

// Lines come from the blocks' own lines and the line feeds of the region, not
// from an index of the whole text: near and far from the edit, before and
// after it, they are a whole render's.
TEST(UpdateBlocks, LinesOfEveryBlockFollowAnEdit) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "p" + std::to_string(i) + (i % 3 ? "\n\n" : "\n\n\n");
  const std::vector<Edit> edits[] = {
      {Edit{"\n\nnew\n\n\n", 20, 20}},  {Edit{"", 10, 30}},  {Edit{"x\ny", 1500, 1501}},
      {Edit{"q\n\nr", 900, 905}, Edit{"\n", 0, 0}},
  };
  for (const std::vector<Edit>& batch : edits) {
    OpenText open(text);
    open.edit(batch);
    Document whole;
    render_full(whole, open.doc.text);
    ASSERT_EQ(open.doc.blocks.size(), whole.blocks.size());
    for (std::size_t i = 0; i < whole.blocks.size(); ++i) EXPECT_EQ(open.doc.blocks[i].line, whole.blocks[i].line) << i;
  }
}

}  // namespace
}  // namespace quillnest::md
