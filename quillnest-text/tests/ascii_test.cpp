#include <gtest/gtest.h>

#include "text/ascii.hpp"

namespace quillnest::text {
namespace {

TEST(Ascii, LowerCasesAsciiLettersOnly) {
  EXPECT_EQ(lower_ascii("Image/SVG+XML"), "image/svg+xml");
  EXPECT_EQ(lower_ascii("ÄÖ Straße MAẞ"), "ÄÖ straße maẞ");  // multi-byte letters stay as they are
  EXPECT_EQ(lower_ascii(std::string_view("A\0B", 3)), std::string("a\0b", 3));
}

TEST(Ascii, HexDigits) {
  EXPECT_EQ(hex_value('0'), 0);
  EXPECT_EQ(hex_value('9'), 9);
  EXPECT_EQ(hex_value('a'), 10);
  EXPECT_EQ(hex_value('F'), 15);
  for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\xC3'}) EXPECT_EQ(hex_value(c), -1) << c;
}

}  // namespace
}  // namespace quillnest::text
