/*
 * Feeds byte strings to decode_html_bytes and compares the UTF-8 text that comes back. The rows
 * fix which evidence wins: a byte order mark, then bytes that are already valid UTF-8, then a
 * charset label near the start, then a reading as GBK, with U+FFFD for what is left.
 */
#include <gtest/gtest.h>

#include "import/decode_html.hpp"

namespace quillnest::import {
namespace {

TEST(DecodeHtmlBytes, TheFirstRuleThatApplies) {
  // Neither pair of bytes is valid UTF-8, so these samples always reach the rules after the UTF-8
  // check.
  const std::string gbk_hello = "\xC4\xE3\xBA\xC3";  // 你好
  const std::string big5_middle = "\xA4\xA4";        // 中
  const std::string padding(2100, ' ');
  struct Case {
    const char* what;
    // A std::string because the UTF-16 row holds NUL bytes and needs its length of 10; its last
    // two bytes, 0x60 0x4F, read low byte first as U+4F60, 你.
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-16LE mark", std::string("\xFF\xFE<\0p\0>\0`O", 10), "<p>你"},
      {"UTF-8 mark", "\xEF\xBB\xBFok", "ok"},
      {"valid UTF-8 declaring gbk keeps its bytes", "<meta charset=gbk>你好", "<meta charset=gbk>你好"},
      {"GBK without a declaration", "<p>" + gbk_hello, "<p>你好"},
      {"GBK with byte 0x80", "<p>\x80" + gbk_hello, "<p>€你好"},
      {"a declared Big5 page", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">" + big5_middle,
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">中"},
      {"CHARSET in capitals", "<META CHARSET=BIG5>" + big5_middle, "<META CHARSET=BIG5>中"},
      {"a quote right after charset= is no label", "<meta charset=\"big5\">" + gbk_hello,
       "<meta charset=\"big5\">你好"},
      {"a label the standard does not know", "<meta charset=klingon>" + gbk_hello, "<meta charset=klingon>你好"},
      {"a semicolon ends the label", "<meta content='text/html; charset=utf-8;'>\xFF", "<meta content='text/html; charset=utf-8;'>\uFFFD"},
      {"a declaration past byte 2048 is not read", padding + "<meta charset=big5>" + gbk_hello,
       padding + "<meta charset=big5>你好"},
      {"a UTF-16 label in an ASCII page reads as UTF-8", "<meta charset=utf-16>\xFFok", "<meta charset=utf-16>\uFFFDok"},
      {"neither UTF-8 nor GBK", "a\xFF" "b\x81", "a\uFFFDb\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_html_bytes(c.bytes), c.text) << c.what;
}

}  // namespace
}  // namespace quillnest::import
