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

TEST(Utf8, LossyTextReplacesEachMaximalIllFormedPart) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"/h/a.jsonl", "/h/a.jsonl"},
      {"/h/\xff.jsonl", "/h/" + r + ".jsonl"},
      {"\xe4\xb8/", r + "/"},               // one sequence cut short: one replacement
      {"\xf0\x9f\x98", r},                 // cut short at the end
      {"\xed\xa0\x80", r + r + r},           // a surrogate's bytes are each ill-formed
      {"\xc0\xaf", r + r},                   // overlong
      {"\xe0\xa0x\x80\xe4\xb8\xad", r + "x" + r + "中"},
  };
  for (const Case& c : cases) EXPECT_EQ(lossy_utf8(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace quillnest::text
