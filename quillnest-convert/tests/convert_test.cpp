// The converter's entry: the format table, the dispatch to each reader and
// the display texts of its errors.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "convert/convert.hpp"

namespace quillnest::convert {
namespace {

std::string error_of(std::string_view bytes, Format format, const Limits& limits = Limits{}) {
  try {
    convert_document(bytes, format, limits);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "no error";
}

TEST(Formats, TheTwentyOneExtensionsInAnyCase) {
  const char* extensions[] = {"doc", "docx", "docm", "odt",  "pdf", "ppt",  "pps", "pot",  "pptx", "pptm", "ppsx",
                              "ppsm", "rtf", "epub", "xls", "xlsx", "xlsm", "xlsb", "ods", "odp", "csv"};
  std::set<Format> seen;
  for (const char* e : extensions) {
    auto f = format_for_extension(e);
    ASSERT_TRUE(f) << e;
    EXPECT_EQ(format_extension(*f), e);
    std::string upper(e);
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(format_for_extension(upper), f);
    seen.insert(*f);
  }
  EXPECT_EQ(seen.size(), 21u);
  EXPECT_EQ(all_formats().size(), 21u);
  for (const char* other : {"", "html", "htm", "md", "txt", "docxx", "pd", "tar.gz", "ＰＤＦ"})
    EXPECT_EQ(format_for_extension(other), std::nullopt) << other;
}

TEST(Formats, EveryFormatHasAReader) {
  // Each reader rejects bytes of no format in its own words, none as
  // unsupported. (The formats LibreOffice reads have tests of their own.)
  for (Format f : {Format::Docx, Format::Docm, Format::Odt, Format::Pdf, Format::Pptx, Format::Pptm, Format::Ppsx,
                   Format::Ppsm, Format::Epub, Format::Xlsx, Format::Xlsm, Format::Ods, Format::Odp}) {
    std::string error = error_of("PK\x03\x04", f);
    EXPECT_TRUE(error.starts_with("malformed document")) << format_extension(f) << ": " << error;
  }
}

TEST(ConvertErrors, DisplayTexts) {
  EXPECT_STREQ(ConvertError::unsupported("doc").what(), "unsupported input: doc");
  EXPECT_STREQ(ConvertError::malformed("bad xref").what(), "malformed document: bad xref");
  EXPECT_STREQ(ConvertError::malformed("word/document.xml", "bad tag").what(),
               "malformed document (word/document.xml): bad tag");
  EXPECT_STREQ(ConvertError::encrypted().what(), "document is encrypted");
  EXPECT_STREQ(ConvertError::resource_limit("expanded size", "9 bytes, at most 8").what(),
               "resource limit exceeded (expanded size): 9 bytes, at most 8");
  EXPECT_STREQ(ConvertError::missing_part("content.xml").what(), "missing required part: content.xml");
  EXPECT_STREQ(ConvertError::io("disk gone").what(), "io error: disk gone");
  EXPECT_STREQ(ConvertError::needs_ocr({4}, 9).what(), "page 4 of 9 needs OCR");
  EXPECT_STREQ(ConvertError::needs_ocr({1}, 1).what(), "page 1 of 1 needs OCR");
  EXPECT_STREQ(ConvertError::needs_ocr({1, 2, 3, 5, 7, 8}, 9).what(), "pages 1-3, 5, 7-8 of 9 need OCR");
  EXPECT_STREQ(ConvertError::needs_ocr({1, 2, 3}, 3).what(), "all 3 pages need OCR");
}

TEST(Limits, InputSizeIsCheckedFirstWithItsBoundary) {
  Limits limits;
  limits.max_input_bytes = 8;
  EXPECT_EQ(error_of("a,b\nc,dd", Format::Csv, limits), "no error");
  EXPECT_EQ(error_of("a,b\nc,ddd", Format::Csv, limits), "resource limit exceeded (input size): 9 bytes, at most 8");
  EXPECT_EQ(error_of("PK\x03\x04 and more", Format::Docx, limits),
            "resource limit exceeded (input size): 13 bytes, at most 8");
}

TEST(Limits, ItemsAndExpandedSize) {
  Limits cells;
  cells.max_items = 5;
  EXPECT_EQ(error_of("a,b,c\nd,e,f\n", Format::Csv, cells), "resource limit exceeded (items): 6, at most 5");
  Limits output;
  output.max_expanded_bytes = 10;
  EXPECT_EQ(error_of("a,b,c\n", Format::Csv, output),
            "resource limit exceeded (expanded size): 34 bytes, at most 10");
}

}  // namespace
}  // namespace quillnest::convert
