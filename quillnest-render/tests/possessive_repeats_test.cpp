#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar_dump.hpp"
#include "grammar_patterns.hpp"
#include "oniguruma_search.hpp"
#include "possessive_repeats.hpp"
#include "syntax_set.hpp"

namespace quillnest::render {
namespace {

TEST(PossessiveRepeatsTest, ClosesRepeatsThatNothingFollowingCanShare) {
  struct Case {
    const char* pattern;
    const char* rewritten;
  };
  const Case cases[] = {
      // Through a group's end, and through every call of the group.
      {"(?<id>[_[:alpha:]][_[:alnum:]]*)\\s*::", "(?<id>[_[:alpha:]][_[:alnum:]]*+)\\s*+::"},
      {"(?<id>\\w+)(?:\\.\\g<id>)*\\s*(?=\\()", "(?<id>\\w++)(?:\\.\\g<id>)*\\s*+(?=\\()"},
      {"(?<id>\\w+)\\.|x\\g<id>y", "(?<id>\\w+)\\.|x\\g<id>y"},
      {"(\\w+)-|\\g<1>z", "(\\w+)-|\\g<1>z"},
      // The end of the pattern, or of a line; a lookahead says what comes,
      // a negative one does not.
      {"a\\w*", "a\\w*"},
      {"\\w*$", "\\w*+$"},
      {"\\s*$", "\\s*$"},
      {"\\w+(?=\\s)", "\\w++(?=\\s)"},
      {"\\w+(?!\\s)", "\\w+(?!\\s)"},
      // A repeated group comes round to its own start again.
      {"(?:\\w+,)*\\w", "(?:\\w++,)*\\w"},
      {"(?:a\\w*)+b", "(?:a\\w*)+b"},
      // Beyond ASCII: letters are never white space; what a negated class
      // or a capital shorthand leaves out is known only where whole.
      {"[[:alpha:]]+\\s", "[[:alpha:]]++\\s"},
      {"[^\\s]+\\s|\\S+\\s", "[^\\s]++\\s|\\S++\\s"},
      {"[^,]+\\s", "[^,]+\\s"},
      {"[^a-z]+[[:alpha:]]", "[^a-z]+[[:alpha:]]"},
      // Lazy, possessive already, counted, in an atomic group, ignoring case:
      // left alone.
      {"\\w*?\\.|\\w*+\\.|\\w{2,}\\.", "\\w*?\\.|\\w*+\\.|\\w{2,}\\."},
      {"(?>\\w*)\\.", "(?>\\w*)\\."},
      {"(?i)\\w+\\.", "(?i)\\w+\\."},
      // Extended mode keeps its comments.
      {"(?x) \\w+ # name\n \\.", "(?x) \\w++ # name\n \\."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(possessive_repeats(c.pattern), c.rewritten) << c.pattern;
}

// Each pattern of the grammars that the rewriting changes finds what the
// pattern as written finds, groups included, from every position of lines
// of code of many kinds.
TEST(PossessiveRepeatsTest, GrammarPatternsMatchAsWritten) {
  const GrammarDump dump(embedded_syntax_dump());
  const std::vector<std::string> lines = {
      "    public static ref readonly List<Dictionary<string, int?>> Find(this Foo.Bar x, int[] y) => x;\n",
      "var (a, b) = (1, \"two\"); ref var z = ref x[0]; Foo::Bar<T>.Baz qux = new Foo::Bar<T>.Baz();\n",
      "  global::System.Console.WriteLine($\"{x?.Name ?? \"none\"} {y,-3:F2}\"); // done\n",
      "template <typename T> static inline std::vector<T*> const& get(T&& t) noexcept { return v_; }\n",
      "#define MAX(a, b) ((a) > (b) ? (a) : (b))  /* keep */ int main(int argc, char** argv) {\n",
      "def f(self, x: int = 3, *args, **kw) -> Dict[str, 'Foo']:  # note\n",
      "export const handler = async ({ id, ...rest }: Props): Promise<void> => { await go(id); };\n",
      "SELECT a.b, count(*) AS n FROM t1 JOIN t2 ON t1.id = t2.id WHERE x IN (1, 2) -- c\n",
      "  <div class=\"x\" data-y='z'>&amp; text</div> <?xml version=\"1.0\"?>\n",
      "if [ -n \"$HOME\" ]; then echo \"${PATH%%:*}\" | grep -q foo; fi\n",
      "name\u00a0caf\u00e9 = na\u00efve\u2003\u00fcber(\u00e9t\u00e9); \u00e9l\u00e8ve.\u00e2ge\u3000\n",
      "   \t  \n",
      "x\n",
  };
  int compared = 0;
  for (const std::string& pattern : testing::grammar_patterns(dump)) {
    const std::string rewritten = possessive_repeats(pattern);
    if (rewritten == pattern)
      continue;
    re_pattern_buffer* written = testing::compile_verbatim(pattern);
    if (!written)
      continue;  // refused as written: the highlighter never uses it
    re_pattern_buffer* possessive = testing::compile_verbatim(rewritten);
    ASSERT_NE(possessive, nullptr) << rewritten;
    ++compared;
    for (const std::string& line : lines) {
      for (int from = 0; from <= static_cast<int>(line.size()); ++from) {
        const std::vector<int> expected = testing::search_once(written, line, from);
        const std::vector<int> got = testing::search_once(possessive, line, from);
        if (expected[0] < -1 || got[0] < -1)
          continue;  // a retry limit ran out
        ASSERT_EQ(got, expected) << pattern << "\nas: " << rewritten << "\non: " << line << "from " << from;
      }
    }
    testing::release(written);
    testing::release(possessive);
  }
  EXPECT_GT(compared, 300);
}

}  // namespace
}  // namespace quillnest::render
