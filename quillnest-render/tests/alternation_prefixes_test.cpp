#include <gtest/gtest.h>

#include <string>

#include "alternation_prefixes.hpp"

namespace quillnest::render {
namespace {

TEST(AlternationPrefixesTest, FactorsWordsAndKeepsWhatCannotBeShared) {
  struct Case {
    const char* pattern;
    const char* factored;
  };
  const Case cases[] = {
      // Plain words: gathered by first character, order within kept.
      {"\\b(foo|bar|fob|baz)\\b", "\\b(fo(?:o|b)|ba(?:r|z))\\b"},
      // An optional last character is the word with and without it, in the
      // quantifier's order.
      {"(?i:NAMES??|NAME_WE|NOT|PATHS?|PATH)", "(?i:N(?:AME(?:|S|_WE)|OT)|PATH(?:S||))"},
      // Opaque pieces: no prefix across them and nothing moves, so groups
      // keep their numbers.
      {"(?:ca|b(x)|c(d)|c(e)|cb)", "(?:ca|b(x)|c(?:(d)|(e)|b))"},
      {"(?:create(\\s+or\\s+alter)?|credential|cross|db)", "(?:cr(?:e(?:ate(\\s+or\\s+alter)?|dential)|oss)|db)"},
      {"(?:a\\s+b|a\\s+c|ad|ae)", "(?:a(?:\\s+b|\\s+c|d|e))"},
      // Left as written: an isolated option reaches past its alternative, a
      // "{" that is no interval, an escape of unknown length, extended mode.
      {"(?:ab(?i)c|x|y|z)", "(?:ab(?i)c|x|y|z)"},
      {"(?:a{x}|ab|ac|ad)", "(?:a{x}|ab|ac|ad)"},
      {"(?:\\p{L}a|ab|ac|ad)", "(?:\\p{L}a|ab|ac|ad)"},
      {"(?x:ab|ac|ad|ae)", "(?x:ab|ac|ad|ae)"},
      // Too few words to be worth it.
      {"(?:ab|ac)", "(?:ab|ac)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(factor_word_alternations(c.pattern), c.factored) << c.pattern;
  // Ignoring case, "ss" may be one character ("ß") and stays whole, except
  // for a pattern searched on ASCII text alone.
  EXPECT_EQ(factor_word_alternations("(?i:class|clash|clasp|cast)"), "(?i:c(?:la(?:ss|sh|sp)|ast))");
  EXPECT_EQ(factor_word_alternations("(?i:class|clash|clasp|cast)", true), "(?i:c(?:las(?:s|h|p)|ast))");
}

}  // namespace
}  // namespace quillnest::render
