#include <gtest/gtest.h>

#include <random>

#include "doc/rope.hpp"
#include "utf16_reference.hpp"

namespace quillnest::md {
namespace {

TEST(Rope, CountsAndConvertsAcrossScripts) {
  const Rope rope("a中😀\r\n");
  EXPECT_EQ(rope.len_bytes(), 1u + 3 + 4 + 2);
  EXPECT_EQ(rope.len_chars(), 5u);
  EXPECT_EQ(rope.len_utf16(), 6u);
  // UTF-16 offset -> character index, inside the pair meaning the pair.
  const std::vector<std::uint64_t> chars = {0, 1, 2, 2, 3, 4, 5};
  for (std::uint64_t u = 0; u < chars.size(); ++u) EXPECT_EQ(rope.utf16_to_char(u), chars[u]) << u;
  const std::vector<std::uint64_t> bytes = {0, 1, 4, 8, 9, 10};
  for (std::uint64_t c = 0; c < bytes.size(); ++c) EXPECT_EQ(rope.char_to_byte(c), bytes[c]) << c;
}

TEST(Rope, EmptyRope) {
  Rope rope;
  EXPECT_EQ(rope.len_utf16(), 0u);
  EXPECT_EQ(rope.utf16_to_char(0), 0u);
  EXPECT_EQ(rope.char_to_byte(0), 0u);
  rope.insert(0, "x");
  rope.remove(0, 1);
  EXPECT_EQ(rope.to_string(), "");
}

// Many chunks, edited by typing, deleting and pasting across chunk borders,
// stays equal to a plain string edited the same way, offsets included.
TEST(Rope, LargeTextEditedLikeAString) {
  std::mt19937 rng(99);
  const std::vector<std::string> pieces = {"abc ", "中文", "😀", "\n", "é", "long paragraph text "};
  std::string text;
  while (text.size() < 200000) text += pieces[rng() % pieces.size()];
  Rope rope(text);
  std::u16string model = test::to_utf16(text);
  for (int step = 0; step < 3000; ++step) {
    const std::uint64_t len = model.size();
    std::uint64_t at = rng() % (len + 1);
    if (at > 0 && at < len && model[at] >= 0xDC00 && model[at] <= 0xDFFF) --at;
    const std::uint64_t chars_at = rope.utf16_to_char(at);
    ASSERT_EQ(rope.char_to_byte(chars_at), test::to_utf8(model.substr(0, at)).size());
    if (rng() % 3 == 0) {
      std::uint64_t span = std::min<std::uint64_t>(len - at, rng() % 8000);
      if (at + span < len && model[at + span] >= 0xDC00 && model[at + span] <= 0xDFFF) ++span;
      const std::uint64_t chars_end = rope.utf16_to_char(at + span);
      rope.remove(chars_at, chars_end);
      model.erase(at, span);
    } else {
      std::string insert = pieces[rng() % pieces.size()];
      if (rng() % 20 == 0) insert = std::string(5000, 'p');
      rope.insert(chars_at, insert);
      model.insert(at, test::to_utf16(insert));
    }
    ASSERT_EQ(rope.len_utf16(), model.size());
  }
  EXPECT_EQ(rope.to_string(), test::to_utf8(model));
}

TEST(Rope, MalformedBytesAreKeptAndCountedOneEach) {
  const std::string text = "a\xff\xe4\xb8z";
  Rope rope(text);
  EXPECT_EQ(rope.len_chars(), 5u);
  EXPECT_EQ(rope.len_utf16(), 5u);
  rope.insert(rope.len_chars(), "!");
  EXPECT_EQ(rope.to_string(), text + "!");
}

// Texts longer than a chunk, whose chunks must still end between
// characters: four-byte characters all along, and runs of stray
// continuation bytes, each a character of its own.
TEST(Rope, LongTextsCountTheSameAcrossChunks) {
  struct Case {
    std::string text;
    std::uint64_t chars;
    std::uint64_t utf16;
  };
  std::string emoji;
  for (int i = 0; i < 3000; ++i) emoji += "😀";
  std::string stray = "a";
  stray += std::string(3000, '\x80');
  stray += "😀中";
  std::string mixed;
  for (int i = 0; i < 700; ++i) mixed += "中😀a\xe4\xb8";
  const Case cases[] = {
      {emoji, 3000, 6000},
      {stray, 3003, 3004},
      {mixed, 700 * 5, 700 * 6},
  };
  for (const Case& c : cases) {
    const Rope rope(c.text);
    EXPECT_EQ(rope.len_bytes(), c.text.size());
    EXPECT_EQ(rope.len_chars(), c.chars);
    EXPECT_EQ(rope.len_utf16(), c.utf16);
    EXPECT_EQ(rope.char_to_byte(c.chars), c.text.size());
    EXPECT_EQ(rope.to_string(), c.text);
  }
}

}  // namespace
}  // namespace quillnest::md
