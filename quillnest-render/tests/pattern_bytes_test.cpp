#include <gtest/gtest.h>

#include <string>

#include "first_bytes.hpp"

namespace quillnest::render {
namespace {

ByteSet bytes(std::string_view chars, bool high = false) {
  ByteSet set;
  for (char c : chars) set.add(static_cast<unsigned char>(c));
  if (high) set.add_range(0x80, 0xff);
  return set;
}

TEST(PatternBytesTest, NeededBytesAreOnesEveryMatchHoldsFromWhereItStarts) {
  struct Case {
    const char* pattern;
    ByteSet needed;
  };
  const Case cases[] = {
      // The rarest of what a match always holds; what a lookahead reads counts.
      {"(?<=[(,=])\\s*(/)", bytes("/")},
      {"abc", bytes("a")},
      {"a|bc", bytes("ab")},
      {"a?b", bytes("b")},
      {"a{0,3}b", bytes("b")},
      {"a{2}b", bytes("a")},
      {"(?:foo|bar)+", bytes("fb")},
      {"\\bword\\b", bytes("w")},
      {"(?=\\s*=>)", bytes("=")},
      {"(?!x)y", bytes("y")},
      {"(?<=x)y", bytes("y")},
      {"(?i)a", bytes("aA", true)},
      // An isolated option takes the later alternatives into its group.
      {"ab(?i)c|d", bytes("a")},
      // A property in a class stands for every byte, and the class ends where it ends.
      {"[\\p{Lu}x]*y", bytes("y")},
      // Nothing: a match may be empty, what must not be read and what lies
      // behind tell nothing, and a back reference is not followed.
      {"x*", ByteSet::all()},
      {"a|", ByteSet::all()},
      {"(?<!x)(?!y)", ByteSet::all()},
      {"(a)\\1", ByteSet::all()},
  };
  for (const Case& c : cases) EXPECT_EQ(pattern_bytes(c.pattern).needed, c.needed) << c.pattern;
  EXPECT_EQ(pattern_bytes("[^a]").needed.count(), 255u);
  // What a match begins with comes from the same reading.
  EXPECT_EQ(pattern_bytes("(?<=x)a?b").first, bytes("ab"));
  EXPECT_EQ(pattern_bytes("a*").first, ByteSet::all());
}

}  // namespace
}  // namespace quillnest::render
