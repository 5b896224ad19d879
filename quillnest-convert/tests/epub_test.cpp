// EPUB books: the spine in order through the HTML converter.
#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "office_fixtures.hpp"

namespace quillnest::convert {
namespace {

using testing::EpubItem;
using testing::epub;
using testing::xhtml;

std::string error_of(const std::string& bytes) {
  try {
    convert_document(bytes, Format::Epub);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "no error";
}

TEST(Epub, SpineOrderThroughTheHtmlConverter) {
  std::vector<EpubItem> items = {
      {"css", "style.css", "text/css", "p { color: red }", false},
      {"c2", "Text/chapter%202.xhtml", "application/xhtml+xml",
       xhtml("Two", "<h1>第二章</h1><p>See <a href=\"chapter1.xhtml#s1\">chapter one</a> and "
                    "<a href=\"https://example.com/\">the site</a>.</p>"
                    "<p><img src=\"../Images/fig.png\" alt=\"A figure\"/></p>")},
      {"c1", "Text/chapter1.xhtml", "application/xhtml+xml",
       xhtml("One", "<a id=\"page1\"/><h1 id=\"s1\">第一章</h1><p>Text with <em>emphasis</em>.</p>"
                    "<script type=\"text/javascript\"/><p>After an empty script.</p>"
                    "<p>Next: <a href=\"chapter%202.xhtml\">chapter two</a>, <a href=\"#page1\">top</a>, "
                    "<a href=\"../style.css\">style</a></p>")},
      {"cover", "cover.jpg", "image/jpeg", "\xFF\xD8 jpeg"},
  };
  // The spine follows the order given here; the stylesheet is not in it,
  // the cover picture is but holds no text.
  std::string book = epub({items[2], items[1], items[0], items[3]});
  EXPECT_EQ(convert_document(book, Format::Epub),
            "# 第一章\n\nText with *emphasis*.\n\nAfter an empty script.\n\n"
            "Next: [chapter two](#第二章), [top](#第一章), style\n\n"
            "# 第二章\n\nSee [chapter one](#第一章) and [the site](https://example.com/).\n\nA figure\n");
}

TEST(Epub, EncodingsMissingPartsAndRightsManagement) {
  std::string gbk_page = "<?xml version=\"1.0\" encoding=\"GBK\"?><html><body><p>\xD6\xD0\xCE\xC4</p></body></html>";
  EXPECT_EQ(convert_document(epub({{"c", "c.xhtml", "application/xhtml+xml", gbk_page}}), Format::Epub), "中文\n");

  EXPECT_EQ(error_of(testing::zip_of({{"mimetype", "application/epub+zip"}})),
            "missing required part: META-INF/container.xml");
  std::string without_item = testing::zip_of({{"META-INF/container.xml",
                                               "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                                               "<rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>"},
                                              {"OEBPS/content.opf",
                                               "<package xmlns=\"http://www.idpf.org/2007/opf\"><manifest><item id=\"a\" "
                                               "href=\"gone.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                                               "<spine><itemref idref=\"a\"/></spine></package>"}});
  EXPECT_EQ(error_of(without_item), "missing required part: OEBPS/gone.xhtml");

  auto encryption = [](const std::string& algorithm, const std::string& uri) {
    return testing::Part{"META-INF/encryption.xml",
                         "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                         "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod "
                         "Algorithm=\"" + algorithm + "\"/><enc:CipherData><enc:CipherReference URI=\"" + uri +
                             "\"/></enc:CipherData></enc:EncryptedData></encryption>"};
  };
  std::vector<EpubItem> chapter = {{"c", "c.xhtml", "application/xhtml+xml", xhtml("c", "<p>ok</p>")}};
  EXPECT_EQ(error_of(epub(chapter, {encryption("http://www.w3.org/2001/04/xmlenc#aes128-cbc", "OEBPS/c.xhtml")})),
            "document is encrypted");
  EXPECT_EQ(convert_document(epub(chapter, {encryption("http://www.idpf.org/2008/embedding", "OEBPS/font.otf")}),
                             Format::Epub),
            "ok\n");
}

}  // namespace
}  // namespace quillnest::convert
