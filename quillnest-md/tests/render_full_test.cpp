#include <gtest/gtest.h>

#include "doc/render_full.hpp"

namespace quillnest::md {
namespace {

// Paragraphs separated by blank lines, one per name.
std::string paragraphs(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : "\n\n") + n;
  return text;
}

std::vector<std::uint64_t> ids(const Document& doc) {
  std::vector<std::uint64_t> out;
  for (const Block& b : doc.blocks) out.push_back(b.id);
  return out;
}

TEST(RenderFull, OpeningGivesIdsAndLines) {
  Document doc;
  EXPECT_EQ(render_full(doc, "one\n\ntwo\n\nthree"), (std::vector<std::uint64_t>{0, 1, 2}));
  ASSERT_EQ(doc.blocks.size(), 3u);
  EXPECT_EQ(doc.blocks[0], (Block{"<p>one</p>\n", 0, 0, 3, 1}));
  EXPECT_EQ(doc.blocks[1], (Block{"<p>two</p>\n", 1, 5, 8, 3}));
  EXPECT_EQ(doc.blocks[2], (Block{"<p>three</p>\n", 2, 10, 15, 5}));
  EXPECT_EQ(doc.text, "one\n\ntwo\n\nthree");
  EXPECT_EQ(doc.next_id, 3u);
}

struct IdCase {
  const char* name;
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::vector<std::uint64_t> ids;
  std::vector<std::uint64_t> fresh;
};

class IdentityScan : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdentityScan, PassesOldIdsForward) {
  const IdCase& c = GetParam();
  Document doc;
  render_full(doc, paragraphs(c.before));
  EXPECT_EQ(render_full(doc, paragraphs(c.after)), c.fresh);
  EXPECT_EQ(ids(doc), c.ids);
}

INSTANTIATE_TEST_SUITE_P(
    RenderFull, IdentityScan,
    ::testing::Values(IdCase{"inserted", {"A", "B", "C"}, {"A", "X", "B", "C"}, {0, 3, 1, 2}, {3}},
                      IdCase{"first_deleted", {"A", "B", "C"}, {"B", "C"}, {1, 2}, {}},
                      IdCase{"middle_changed", {"A", "B", "C"}, {"A", "B2", "C"}, {0, 3, 2}, {3}},
                      IdCase{"last_changed_and_added", {"A", "B"}, {"A", "B2", "X"}, {0, 2, 3}, {2, 3}},
                      IdCase{"twins_collapse_to_first", {"A", "A"}, {"A"}, {0}, {}},
                      IdCase{"everything_new", {"A", "B"}, {"C", "D", "E"}, {2, 3, 4}, {2, 3, 4}},
                      IdCase{"same_text", {"A", "B"}, {"A", "B"}, {0, 1}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderFull, BlankTextKeepsTheCounter) {
  Document doc;
  render_full(doc, "a\n\nb");
  for (const char* blank : {"", " \n\t\n"}) {
    EXPECT_TRUE(render_full(doc, blank).empty());
    EXPECT_TRUE(doc.blocks.empty());
    EXPECT_EQ(doc.next_id, 2u);
    EXPECT_EQ(doc.text, blank);
  }
}

}  // namespace
}  // namespace quillnest::md
