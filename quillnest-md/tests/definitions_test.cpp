/*
 * Checks the functions that find which labels a text refers to and which it may define.
 * definition_labels collects raw labels and may take in too many, while normalize_label turns a
 * label into the key under which references and definitions are compared. referenced_labels and
 * defined_labels each give a LabelSet, and meets tells whether two sets may have a label in
 * common.
 */
#include <gtest/gtest.h>

#include "doc/definitions.hpp"

namespace quillnest::md {
namespace {

// Only emptiness is compared. A false alarm is accepted, as for "[a] text [b]: x", which defines
// nothing because its line goes on after [a], but a missed definition fails the test.
TEST(DefinitionLabels, SuspectsEveryLineThatMayDefine) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"plain text\n\nmore", false},
      {"[a]: /x", true},
      {"para\n   [a]: /x", true},
      {"[^note]: text", true},
      {"> [a]: /x", true},
      {">>[a]: /x", true},
      {"- [a]: /x", true},
      {"1. > * [^f]: in a list in a quote", true},
      {"- item\n\n  [a]: /x", true},
      {"[multi\nline]: /x", true},
      {"[a\rb]: /x", true},
      {"see a[i]: the element", false},
      {"x [a]: y", false},
      {"# [a]: heading", false},
      {"`d[k]: v` and [b]: c", false},
      {"[a] text [b]: x", true},
  };
  for (const auto& [text, suspect] : cases) EXPECT_EQ(!definition_labels(text).empty(), suspect) << text;
}

// Labels come back as written, with their case, escapes and line ends. One "]:" can yield two of
// them: "[^a[b]:" gives b from the nearest bracket, then ^a[b.
TEST(DefinitionLabels, TheLabelBeforeEachPossibleDefinition) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"[a]: /x\n[B c]: /y", {"a", "B c"}},
      {"> - [^n]: note", {"^n"}},
      {"[multi\nline]: /m", {"multi\nline"}},
      {"[a\\]b]: /x", {"a\\]b"}},
      {"[^a[b]: a footnote's label may hold a bracket", {"b", "^a[b"}},
      {"x [a]: y", {}},
      {"a]: no opening bracket", {}},
      {"[a] b]: a bracket in between", {}},
  };
  for (const auto& [text, labels] : cases) {
    const std::vector<std::string_view> found = definition_labels(text);
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), labels) << text;
  }
}

TEST(LabelSet, MatchesAsTheParserMatchesLabels) {
  EXPECT_EQ(normalize_label("  Foo \t\n BAR  "), "foo bar");
  // The sharp s folds to ss, which plain lower-casing would not do.
  EXPECT_EQ(normalize_label("STRASSE"), normalize_label("Straße"));
  EXPECT_EQ(normalize_label("^ 1"), "^1") << "a footnote's label is trimmed after its caret";
  EXPECT_EQ(normalize_label("^\t Big  Note "), "^big note");

  // The text holds a backslash before [not], so that bracket is literal and must give no key.
  const LabelSet refs = referenced_labels("See [Foo  Bar], [text][Ref], ![img][] and [^Note]; `[code]` \\[not].");
  EXPECT_TRUE(refs.keys.contains("foo bar"));
  EXPECT_TRUE(refs.keys.contains("ref"));
  EXPECT_TRUE(refs.keys.contains("img"));
  EXPECT_TRUE(refs.keys.contains("^note"));
  EXPECT_FALSE(refs.keys.contains("not"));
  EXPECT_FALSE(refs.any);

  EXPECT_TRUE(defined_labels("[foo bar]: /x").meets(refs));
  EXPECT_TRUE(defined_labels("[^NOTE]: n").meets(refs));
  EXPECT_FALSE(defined_labels("[other]: /x").meets(refs));
  EXPECT_FALSE(defined_labels("no definitions").meets(refs));
  // Inside a quote a label's later lines carry markers: such a label may
  // be any label, and a reference written over lines may name any.
  EXPECT_TRUE(defined_labels("> [foo\n> bar]: /x").meets(referenced_labels("[x]")));
  EXPECT_TRUE(referenced_labels("[foo\nbar]").meets(defined_labels("[x]: /y")));
  // Even a reference that may name any label meets nothing where no label is defined.
  EXPECT_FALSE(referenced_labels("[foo\nbar]").meets(defined_labels("nothing")));
}

}  // namespace
}  // namespace quillnest::md
