#include <gtest/gtest.h>

#include <string>

#include "text/utf8.hpp"

namespace quillnest::text {
namespace {

TEST(Utf8, WellFormedAndMalformedSequences) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::string ascii_run(13, 'a');  // past the eight-byte fast path
  const Case cases[] = {
      {"", true},
      {ascii_run + "é" + ascii_run, true},
      {ascii_run + "\xe4\xb8\xad\xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},                  // U+10FFFF
      {ascii_run + "\xc0\xaf", false},             // overlong "/"
      {"\xe0\x80\xaf", false},                     // overlong, three bytes
      {"\xed\xa0\x80", false},                     // a surrogate
      {"\xf4\x90\x80\x80", false},                 // past U+10FFFF
      {"\xf0\x9f\x98", false},                     // cut short at the end
      {ascii_run + "\x80" + ascii_run, false},     // a lone continuation byte
      {"abcdefg\xe4\xb8", false},                  // cut short inside the last word
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

// Counted eight bytes at a time: each kind of character at every offset
// across a word boundary, in texts of every length around it.
TEST(Utf8, CountCodePoints) {
  for (const std::string character : {"a", "é", "中", "😀"}) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (std::size_t after : {0, 1, 7, 8, 9}) {
        const std::string text = std::string(before, 'x') + character + std::string(after, 'y');
        EXPECT_EQ(count_code_points(text), before + 1 + after) << character << " " << before << " " << after;
      }
    }
  }
  EXPECT_EQ(count_code_points(""), 0u);
  EXPECT_EQ(count_code_points("\x7f\x80\xbf\xc0"), 2u);  // continuation bytes alone are not counted
}

}  // namespace
}  // namespace quillnest::text
