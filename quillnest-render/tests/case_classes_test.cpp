#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "case_classes.hpp"
#include "grammar_dump.hpp"
#include "grammar_patterns.hpp"
#include "oniguruma_search.hpp"
#include "regex.hpp"
#include "syntax_set.hpp"

namespace quillnest::render {
namespace {

TEST(CaseClassesTest, SpellsOutIgnoredCaseOrLeavesThePatternAlone) {
  struct Case {
    const char* pattern;
    const char* ascii_form;  // null: left alone
  };
  const Case cases[] = {
      {"(?i)ab(?-i)c", "(?-i)[aA][bB](?-i)c"},
      {"x(?i:k_2)y", "x(?-i:[kK]_2)y"},
      {"(?xi) a # note\n b", "(?x-i) [aA] # note\n [bB]"},
      // Classes: both cases of their letters; negated ones the same way.
      {"(?i)[a-c_]", "(?-i)[\\x41-\\x43\\x5F\\x61-\\x63]"},
      {"(?i)[^x\\d]", "(?-i)[^\\x58\\x78\\d]"},
      // "[\w]" ignoring case also matches "ss", "st", "ff", "fi", "fl",
      // "ffi" and "ffl" as one; alone in a look-behind that changes nothing.
      {"(?i)[\\w]",
       "(?-i)(?:[\\w]|[sS][sS]|[sS][tT]|[fF][fF]|[fF][iI]|[fF][lL]|[fF][fF][iI]|[fF][fF][lL])"},
      {"(?i)(?<![-\\w])a", "(?-i)(?<![\\x2D\\w])[aA]"},
      // What ASCII cannot spell: kept ignoring case.
      {"(?i)\\1é[[:alpha:]]", "(?-i)(?i:\\1)(?i:é)(?i:[[:alpha:]])"},
      // Nothing ignores case, or a construct the rewriting does not follow.
      {"abc[a-z]", nullptr},
      {"(?i)\\p{Lu}", nullptr},
      {"(?i)(?(1)a|b)", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> form = ascii_case_form(c.pattern);
    if (c.ascii_form)
      EXPECT_EQ(form.value_or("(none)"), c.ascii_form) << c.pattern;
    else
      EXPECT_FALSE(form) << c.pattern << " -> " << *form;
  }
  EXPECT_TRUE(is_ascii("plain text, 12345 {}\n"));
  EXPECT_FALSE(is_ascii("straße"));
  EXPECT_FALSE(is_ascii(std::string(17, 'a') + "\xc3\x9f"));
}

// The ASCII form of each ignore-case pattern in the grammars finds what
// the pattern as written finds, groups included, from every position of
// lines chosen to hold what folding treats specially.
TEST(CaseClassesTest, AsciiFormsMatchAsWrittenOnAsciiText) {
  const GrammarDump dump(embedded_syntax_dump());
  const std::vector<std::string> lines = {
      "Class ss ST sst ffi FFL fFi Kk DKs s-s_x:1\n",
      "  background-Color: RED !important; /* x */ }\n",
      "a:HOVER > .btn::Before, #Id[data-x='y'] {\n",
      "SET(CMAKE_CXX_FLAGS \"${CMAKE_CXX_FLAGS} -Wall\") # comment\n",
      "SELECT DISTINCT x FROM t WHERE y LIKE 'ss%' AND Z IS NOT NULL;\n",
      "<STYLE type=\"text/css\"><Script src=x></sCrIpT>\n",
      "@echo OFF & SetLocal EnableDelayedExpansion\n",
      "<?PHP Echo $x->Foo(); ?> Function Get-ChildItem -Force\n",
  };
  std::set<std::string> patterns = testing::grammar_patterns(dump);
  // And what the grammars use little: classes matching several letters as
  // one, counted and followed; letter classes of one case.
  patterns.insert({"(?i)([\\w])[il]?\\s", "(?i)(?:[-\\w]{2})+?\\b", "(?i)\\b([B-dK]+)s\\b"});
  int compared = 0;
  for (const std::string& pattern : patterns) {
    if (!ascii_case_form(pattern))
      continue;
    std::optional<Regex> regex;
    try {
      regex.emplace(pattern);
    } catch (const std::runtime_error&) {
      continue;  // refused as written too
    }
    re_pattern_buffer* ascii = regex->for_text("a", ~std::uint64_t{0});
    re_pattern_buffer* written = regex->for_text("\xc3\xa9", ~std::uint64_t{0} - 1);
    if (ascii == written)
      continue;  // the form did not compile
    ++compared;
    for (const std::string& line : lines) {
      for (int from = 0; from <= static_cast<int>(line.size()); ++from) {
        const std::vector<int> expected = testing::search_once(written, line, from);
        const std::vector<int> got = testing::search_once(ascii, line, from);
        if (expected[0] < -1 || got[0] < -1)
          continue;  // a retry limit ran out
        ASSERT_EQ(got, expected) << pattern << "\non: " << line << "from " << from;
      }
    }
  }
  EXPECT_GT(compared, 300);
}

}  // namespace
}  // namespace quillnest::render
