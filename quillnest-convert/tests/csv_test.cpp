#include <gtest/gtest.h>

#include "convert/convert.hpp"

namespace quillnest::convert {
namespace {

std::string csv(std::string_view text) { return convert_document(text, Format::Csv); }

TEST(Csv, QuotedFieldsWithCommasQuotesAndLineBreaks) {
  EXPECT_EQ(csv("name,note\r\n\"Doe, Jane\",\"said \"\"hi\"\"\"\r\n\"multi\nline\",plain\r\n"),
            "| name | note |\n"
            "| --- | --- |\n"
            "| Doe, Jane | said \"hi\" |\n"
            "| multi line | plain |\n");
}

TEST(Csv, CellsStayTextAndRowsArePadded) {
  EXPECT_EQ(csv("a|b,*x*,<b>\n1\n,,,4"),
            "| a\\|b | \\*x\\* | \\<b\\> |  |\n"
            "| --- | --- | --- | --- |\n"
            "| 1 |  |  |  |\n"
            "|  |  |  | 4 |\n");
}

TEST(Csv, EncodingsAndEdges) {
  // GBK from a spreadsheet, a UTF-8 mark, a quote inside an unquoted field.
  EXPECT_EQ(csv("\xC3\xFB\xD7\xD6,\xC4\xEA\xC1\xE4\n"), "| 名字 | 年龄 |\n| --- | --- |\n");
  EXPECT_EQ(csv("\xEF\xBB\xBFk,v\nx,5\"6\n"), "| k | v |\n| --- | --- |\n| x | 5\"6 |\n");
  EXPECT_EQ(csv(""), "");
}

TEST(Csv, AnUnterminatedQuoteIsMalformed) {
  try {
    csv("a,b\nc,\"open\nstill open\n");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "malformed document (line 2): unterminated quoted field");
  }
}

}  // namespace
}  // namespace quillnest::convert
