// The block list against cmark-gfm's whole-document HTML, on the CommonMark
// and GitHub examples alone and joined at random: no block may go missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <cmark-gfm.h>

#include "doc/cmark_document.hpp"
#include "doc/render_full.hpp"
#include "reference_html.hpp"

namespace quillnest::md {
namespace {

std::vector<std::string> load_examples() {
  std::ifstream in(QUILLNEST_MD_FIXTURES "/markdown_examples.txt", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  constexpr std::string_view kSeparator = "%%%%\n";
  std::vector<std::string> examples;
  std::size_t at = text.find(kSeparator);  // the header comes first
  while (at != std::string::npos) {
    const std::size_t from = at + kSeparator.size();
    const std::size_t next = text.find(std::string("\n") + std::string(kSeparator), from - 1);
    const std::size_t to = next == std::string::npos ? text.size() : next + 1;
    examples.push_back(text.substr(from, to - from));
    at = next == std::string::npos ? next : next + 1;
  }
  return examples;
}

const std::vector<std::string>& examples() {
  static const std::vector<std::string> loaded = load_examples();
  return loaded;
}

// The parser's top-level nodes; a footnote definition written inside a
// list, a quote or another definition is lifted among them, where a block
// list keeps it with the block it is written in.
std::size_t top_level_nodes(const std::string& text) {
  const CmarkDocument doc(text, MarkdownOptions{});
  std::size_t count = 0;
  for (cmark_node* n = cmark_node_first_child(doc.root()); n != nullptr; n = cmark_node_next(n)) ++count;
  return count;
}

std::size_t definitions_kept_inside(const Document& doc) {
  std::size_t count = 0;
  for (const Block& b : doc.blocks) {
    for (std::size_t at = b.html.find("<section class=\"footnotes\"", 1); at != std::string::npos;
         at = b.html.find("<section class=\"footnotes\"", at + 1)) {
      ++count;
    }
  }
  return count;
}

// As many blocks as the parser has nodes, in order, not overlapping, inside
// the text; together they render what the whole document renders.
void expect_whole_html(const std::string& text, const std::string& context) {
  Document doc;
  doc.figures = false;  // figures are ours, not the parser's
  render_full(doc, text);
  const std::string whole = test::whole_document_html(text);
  if (!whole.empty()) {
    EXPECT_FALSE(doc.blocks.empty()) << context;
  }
  EXPECT_EQ(doc.blocks.size() + definitions_kept_inside(doc), top_level_nodes(text)) << context;
  EXPECT_EQ(test::html_of_blocks(doc), whole) << context;
  std::uint64_t previous_end = 0;
  for (const Block& b : doc.blocks) {
    EXPECT_LE(previous_end, b.start) << context;
    EXPECT_LE(b.start, b.end) << context;
    EXPECT_LE(b.end, text.size()) << context;
    previous_end = b.end;
  }
}

TEST(MarkdownExamples, EachAloneRendersAsTheWholeDocument) {
  ASSERT_EQ(examples().size(), 686u);
  for (std::size_t i = 0; i < examples().size(); ++i) {
    expect_whole_html(examples()[i], "example " + std::to_string(i + 1) + ":\n" + examples()[i]);
  }
}

std::size_t joins() {
  const char* env = std::getenv("QUILLNEST_EXAMPLE_JOINS");
  return env != nullptr ? std::strtoull(env, nullptr, 10) : 400;
}

TEST(MarkdownExamples, RandomJoinsRenderAsTheWholeDocument) {
  const char* env = std::getenv("QUILLNEST_EXAMPLE_SEED");
  const std::uint64_t seed = env != nullptr ? std::strtoull(env, nullptr, 10) : 0x10105;
  std::mt19937_64 rng(seed);
  const std::vector<std::string> separators = {"", "\n", "\n\n"};
  const std::size_t count = joins();
  for (std::size_t j = 0; j < count; ++j) {
    std::string text;
    std::string which;
    for (std::size_t k = 0, parts = 2 + rng() % 7; k < parts; ++k) {
      const std::size_t i = rng() % examples().size();
      if (k > 0) text += separators[rng() % separators.size()];
      text += examples()[i];
      which += " " + std::to_string(i + 1);
    }
    expect_whole_html(text, "seed " + std::to_string(seed) + ", join " + std::to_string(j) + ", examples" + which);
    if (HasFailure()) return;
  }
  RecordProperty("joins", static_cast<int>(count));
}

}  // namespace
}  // namespace quillnest::md
