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

}  // namespace
}  // namespace quillnest::text
