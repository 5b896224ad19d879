#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "pdf_maker.hpp"

namespace quillnest::convert {
namespace {

using testing::make_pdf;
using testing::PdfPage;

// The Markdown, or the error's text.
std::string pdf_outcome(const std::string& bytes) {
  try {
    return convert_document(bytes, Format::Pdf);
  } catch (const ConvertError& e) {
    return e.what();
  }
}

const PdfPage kText{{"Chapter 1", "", "First line of the paragraph", "and its second line.", "", "# not a heading"}};
const PdfPage kBlank{};
const PdfPage kDrawing{{}, true};
const PdfPage kPicture{{}, false, true};

TEST(Pdf, TextPerPageInReadingOrder) {
  std::string md = convert_document(make_pdf({kText, PdfPage{{"Page two"}}}), Format::Pdf);
  EXPECT_EQ(md,
            "Chapter 1\n\nFirst line of the paragraph\nand its second line.\n\n\\# not a heading\n\n"
            "Page two\n");
}


TEST(Pdf, PagesWithoutText) {
  const PdfPage two{{"Page two"}};
  struct Case {
    const char* what;
    std::vector<PdfPage> pages;
    const char* outcome;
  } cases[] = {
      {"a blank page among text pages is passed over", {two, kBlank, two}, "Page two\n\nPage two\n"},
      {"a picture page is marked where it stood", {kText, two, two, two, two, kPicture, two},
       "Chapter 1\n\nFirst line of the paragraph\nand its second line.\n\n\\# not a heading\n\n"
       "Page two\n\nPage two\n\nPage two\n\nPage two\n\n（第 6 页为图片，未识别文字）\n\nPage two\n"},
      {"a drawing without text too", {two, kDrawing}, "Page two\n\n（第 2 页为图片，未识别文字）\n"},
      {"runs of such pages", {kPicture, kDrawing, two, kBlank, kPicture},
       "（第 1 页为图片，未识别文字）\n\n（第 2 页为图片，未识别文字）\n\nPage two\n\n（第 5 页为图片，未识别文字）\n"},
      // Without any text the document goes to the attachments instead.
      {"a document of scans", {kDrawing, kBlank, kPicture}, "all 3 pages need OCR"},
      {"one empty page", {kBlank}, "page 1 of 1 needs OCR"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_outcome(make_pdf(c.pages)), c.outcome) << c.what;
}

TEST(Pdf, LongDocumentsKeepTheirPageOrder) {
  std::vector<PdfPage> pages;
  std::string expected;
  for (int n = 1; n <= 300; ++n) {
    pages.push_back(PdfPage{{"Page " + std::to_string(n)}});
    expected += (n > 1 ? "\n\nPage " : "Page ") + std::to_string(n);
  }
  EXPECT_EQ(convert_document(make_pdf(pages), Format::Pdf), expected + "\n");
  pages[249] = kPicture;
  std::string marked = convert_document(make_pdf(pages), Format::Pdf);
  EXPECT_NE(marked.find("Page 249\n\n（第 250 页为图片，未识别文字）\n\nPage 251\n"), std::string::npos);
}

// A list whose bullets hang far left of their items, as word processors
// set it: the reading order takes the bullets for a column of their own.
TEST(Pdf, ListBulletsStayWithTheirItems) {
  auto list = [](int gap) {
    PdfPage page;
    page.placed = {{72, 740, "Intro text of the page."}};
    int y = 712;
    for (const char* item : {"First item", "Second item", "Third item, which wraps"}) {
      page.placed.push_back({72, y, "\x95"});
      page.placed.push_back({72 + gap, y, item});
      y -= 14;
    }
    page.placed.push_back({72 + gap, y, "onto a second line"});
    page.placed.push_back({72, y - 40, "After the list."});
    return page;
  };
  const std::string joined = "Intro text of the page.\n\xE2\x80\xA2 First item\n\xE2\x80\xA2 Second item\n"
                             "\xE2\x80\xA2 Third item, which wraps\nonto a second line\n\nAfter the list.\n";
  for (int gap : {10, 18, 36}) EXPECT_EQ(pdf_outcome(make_pdf({list(gap)})), joined) << gap;
  // A bullet with nothing beside it stays where it stood.
  PdfPage lone;
  lone.placed = {{72, 740, "Text"}, {300, 700, "\x95"}};
  EXPECT_EQ(pdf_outcome(make_pdf({lone})), "Text\n\n\xE2\x80\xA2\n");
}

TEST(Pdf, LockedAndBrokenFiles) {
  EXPECT_EQ(pdf_outcome(make_pdf({kText}, true)), "document is encrypted");
  EXPECT_EQ(pdf_outcome("%PDF-1.4\nnot really"), "malformed document: not a readable PDF file");
  EXPECT_EQ(pdf_outcome(""), "malformed document: not a readable PDF file");
}

}  // namespace
}  // namespace quillnest::convert
