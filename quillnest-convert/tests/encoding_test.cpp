#include <gtest/gtest.h>

#include "convert/text/encoding.hpp"

namespace quillnest::convert {
namespace {

TEST(EncodingLabels, ResolveAsTheStandardNamesThem) {
  struct Case {
    const char* label;
    const char* encoding;
  } cases[] = {
      {"gbk", "GBK"},           {" GB2312\t", "GBK"},       {"gb18030", "gb18030"}, {"BIG5", "Big5"},
      {"utf8", "UTF-8"},        {"latin1", "windows-1252"}, {"us-ascii", "windows-1252"},
      {"utf-16", "UTF-16LE"},   {"iso-2022-kr", "replacement"}, {"shift_jis", "Shift_JIS"},
      {"ks_c_5601-1987", "EUC-KR"}, {"x-user-defined", "x-user-defined"},
  };
  for (const Case& c : cases) EXPECT_EQ(encoding_for_label(c.label), c.encoding) << c.label;
  for (const char* unknown : {"", "utf-8;", "gbk2", "big5\"", "utf 8"})
    EXPECT_EQ(encoding_for_label(unknown), std::nullopt) << unknown;
}

TEST(EncodingLabels, EveryNamedEncodingDecodes) {
  for (const char* label : {"utf-8", "ibm866", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",
                            "iso-8859-7", "iso-8859-8", "iso-8859-8-i", "iso-8859-10", "iso-8859-13", "iso-8859-14",
                            "iso-8859-15", "iso-8859-16", "koi8-r", "koi8-u", "macintosh", "windows-874",
                            "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
                            "windows-1255", "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic", "gbk",
                            "gb18030", "big5", "euc-jp", "iso-2022-jp", "shift_jis", "euc-kr", "utf-16be",
                            "utf-16le", "x-user-defined", "replacement"}) {
    auto encoding = encoding_for_label(label);
    ASSERT_TRUE(encoding) << label;
    Decoded d = decode("abc", *encoding);
    if (*encoding == std::string_view("replacement")) {
      EXPECT_EQ(d.text, "\xEF\xBF\xBD");
    } else if (!encoding->starts_with("UTF-16")) {
      EXPECT_EQ(d.text, "abc") << label;
      EXPECT_FALSE(d.malformed) << label;
    }
  }
}

struct DecodeCase {
  const char* encoding;
  std::string bytes;
  std::string text;
  bool malformed;
};

TEST(Decode, TheStandardsGbkWhereIcuDiffers) {
  const DecodeCase cases[] = {
      {"GBK", "\x80", "€", false},
      {"gb18030", "a\x80z", "a€z", false},
      {"GBK", "\xA3\xA0", "\u3000", false},
      {"GBK", "\xA6\xD9\xFE\x59\xFE\xA0", "\uFE10\u9FB4\u9FBB", false},
      {"GBK", "\xC4\xE3\xBA\xC3", "你好", false},
      {"GBK", "\x81\x40", "\u4E02", false},
      {"gb18030", "\x81\x30\x81\x30", "\u0080", false},
      {"gb18030", "\x95\x32\x82\x36", "\U00020000", false},
      {"GBK", "\xFF", "\uFFFD", true},
      {"GBK", "\x81", "\uFFFD", true},
      {"GBK", "\x81\x28", "\uFFFD(", true},
      {"GBK", "\x81\x7F", "\uFFFD\x7F", true},
      {"windows-1252", "\x80\x81\x9D\xE9", "€\u0081\u009D\u00E9", false},
      {"UTF-8", "a\xC3(b\xE4\xB8", "a\uFFFD(b\uFFFD", true},
      {"UTF-16LE", std::string("a\0\x60\x4F", 4), "a你", false},
      {"UTF-16BE", std::string("\xD8\x00\0a", 4), "\uFFFDa", true},
      {"Big5", "\xA4\xA4\xA4\xE5", "中文", false},
      {"Shift_JIS", "\x93\xFA\x96\x7B", "日本", false},
      {"x-user-defined", "a\x80\xFF", "a\uF780\uF7FF", false},
      {"ISO-8859-16", "\xAA\xDE\xE9", "ȘȚé", false},
      {"replacement", "anything", "\uFFFD", true},
      {"replacement", "", "", false},
  };
  for (const DecodeCase& c : cases) {
    Decoded d = decode(c.bytes, c.encoding);
    EXPECT_EQ(d.text, c.text) << c.encoding << " " << c.bytes;
    EXPECT_EQ(d.malformed, c.malformed) << c.encoding << " " << c.bytes;
  }
}

TEST(Decode, PlainTextTakesMarkThenUtf8ThenCleanGbk) {
  EXPECT_EQ(decode_plain_text("\xEF\xBB\xBFgrüß"), "grüß");
  EXPECT_EQ(decode_plain_text(std::string("\xFF\xFE" "a\0", 4)), "a");
  EXPECT_EQ(decode_plain_text("名字,年龄"), "名字,年龄");
  EXPECT_EQ(decode_plain_text("\xC3\xFB\xD7\xD6,\xC4\xEA\xC1\xE4"), "名字,年龄");
  // Neither UTF-8 nor GBK: lossy UTF-8.
  EXPECT_EQ(decode_plain_text("ok\xFF\xFE!"), "ok\uFFFD\uFFFD!");
}

}  // namespace
}  // namespace quillnest::convert
