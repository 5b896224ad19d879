#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "pdf_maker.hpp"

namespace quillnest::convert {
namespace {

using testing::make_pdf;
using testing::PdfPage;

std::string pdf_error(const std::string& bytes) {
  try {
    convert_document(bytes, Format::Pdf);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "no error";
}

const PdfPage kText{{"Chapter 1", "", "First line of the paragraph", "and its second line.", "", "# not a heading"}};
const PdfPage kBlank{};
const PdfPage kDrawing{{}, true};

TEST(Pdf, TextPerPageInReadingOrder) {
  std::string md = convert_document(make_pdf({kText, PdfPage{{"Page two"}}}), Format::Pdf);
  EXPECT_EQ(md,
            "Chapter 1\n\nFirst line of the paragraph\nand its second line.\n\n\\# not a heading\n\n"
            "Page two\n");
}

TEST(Pdf, PagesWithoutText) {
  struct Case {
    const char* what;
    std::vector<PdfPage> pages;
    const char* error;
  } cases[] = {
      {"a blank page among text pages is passed over", {kText, kBlank, kText}, "no error"},
      {"a drawing without text needs OCR", {kText, kDrawing, kText}, "page 2 of 3 needs OCR"},
      {"runs of such pages", {kDrawing, kDrawing, kText, kDrawing, kText}, "pages 1-2, 4 of 5 need OCR"},
      {"a document of scans", {kDrawing, kBlank, kDrawing}, "all 3 pages need OCR"},
      {"one empty page", {kBlank}, "page 1 of 1 needs OCR"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_error(make_pdf(c.pages)), c.error) << c.what;
}

TEST(Pdf, LongDocumentsKeepTheirPageOrder) {
  std::vector<PdfPage> pages;
  std::string expected;
  for (int n = 1; n <= 300; ++n) {
    pages.push_back(PdfPage{{"Page " + std::to_string(n)}});
    expected += (n > 1 ? "\n\nPage " : "Page ") + std::to_string(n);
  }
  EXPECT_EQ(convert_document(make_pdf(pages), Format::Pdf), expected + "\n");
  pages[249] = kDrawing;
  EXPECT_EQ(pdf_error(make_pdf(pages)), "page 250 of 300 needs OCR");
}

TEST(Pdf, LockedAndBrokenFiles) {
  EXPECT_EQ(pdf_error(make_pdf({kText}, true)), "document is encrypted");
  EXPECT_EQ(pdf_error("%PDF-1.4\nnot really"), "malformed document: not a readable PDF file");
  EXPECT_EQ(pdf_error(""), "malformed document: not a readable PDF file");
}

}  // namespace
}  // namespace quillnest::convert
