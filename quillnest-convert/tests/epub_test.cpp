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


// Note marks lead to their notes: each becomes a footnote, numbered through
// the book, its text at the end; the way back from the note goes with it.
TEST(Epub, NoteReferencesBecomeFootnotes) {
  struct Case {
    const char* what;
    std::vector<EpubItem> chapters;
    const char* markdown;
  };
  const Case cases[] = {
      {"marked as a note reference and a footnote",
       {{"c", "c.xhtml", "application/xhtml+xml",
         xhtml("c", "<p>Verse one<a epub:type=\"noteref\" href=\"#n1\">[*]</a>.</p>"
                    "<aside epub:type=\"footnote\" id=\"n1\"><p>A <em>note</em>.</p></aside><p>Verse two</p>")}},
       "Verse one[^1].\n\nVerse two\n\n[^1]: A *note*.\n"},
      {"a list item of a notes section in another chapter, with a way back",
       {{"c1", "c1.xhtml", "application/xhtml+xml",
         xhtml("c1", "<h1>Canto</h1><p>Line<a id=\"r1\" href=\"notes.xhtml#n1\">[*]</a></p>"
                     "<h1>Canto</h1><p>More<a id=\"r2\" href=\"notes.xhtml#n2\">[*]</a> and again"
                     "<a href=\"notes.xhtml#n1\">[*]</a></p>")},
        {"n", "notes.xhtml", "application/xhtml+xml",
         xhtml("n", "<h2>Notes</h2><ol class=\"notes\"><li id=\"n1\"><a href=\"c1.xhtml#r1\">↑</a> First.</li>"
                    "<li id=\"n2\"><p>Second,</p><p>in two parts.</p></li></ol>")}},
       "# Canto\n\nLine[^1]\n\n# Canto\n\nMore[^2] and again[^1]\n\n## Notes\n\n"
       "[^1]: First.\n\n[^2]: Second,\n\n    in two parts.\n"},
      {"a paragraph that links back to the reference",
       {{"c", "c.xhtml", "application/xhtml+xml",
         xhtml("c", "<p>Text<a id=\"ref1\" href=\"#note1\"><sup>1</sup></a> goes on.</p><hr/>"
                    "<p class=\"small\" id=\"note1\"><a href=\"#ref1\">1</a> The note.</p>")}},
       "Text[^1] goes on.\n\n---\n\n[^1]: The note.\n"},
      {"a list item that only held a note leaves no mark behind",
       {{"c", "c.xhtml", "application/xhtml+xml",
         xhtml("c", "<p>Text<a id=\"r3\" href=\"#n3\">3</a></p><ol><li><p id=\"n3\"><a href=\"#r3\">^</a> Third.</p>"
                    "</li><li>Kept</li></ol>")}},
       "Text[^1]\n\n1. Kept\n\n[^1]: Third.\n"},
      {"a link to a plain paragraph leads to the heading above it",
       {{"c", "c.xhtml", "application/xhtml+xml",
         xhtml("c", "<h1>Part</h1><p id=\"p1\">Para</p><p><a href=\"#p1\">see</a></p>")}},
       "# Part\n\nPara\n\n[see](#part)\n"},
      {"a section with a heading is no note, whatever the link says",
       {{"c", "c.xhtml", "application/xhtml+xml",
         xhtml("c", "<p><a epub:type=\"noteref\" href=\"#s\">on</a></p><section id=\"s\"><h2>Later</h2>"
                    "<p>Text</p></section>")}},
       "[on](#later)\n\n## Later\n\nText\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert_document(epub(c.chapters), Format::Epub), c.markdown) << c.what;
}

// Headings of the same text in one book each keep an anchor of their own.
TEST(Epub, HeadingsOfTheSameTextAreReachedEachByItsOwnAnchor) {
  std::vector<EpubItem> items = {
      {"toc", "toc.xhtml", "application/xhtml+xml",
       xhtml("toc", "<p><a href=\"c1.xhtml#s\">one</a> <a href=\"c2.xhtml#s\">two</a> <a href=\"c2.xhtml#t\">three</a>"
                    "</p>")},
      {"c1", "c1.xhtml", "application/xhtml+xml", xhtml("c1", "<h1 id=\"s\">Canto</h1><p>I</p>")},
      {"c2", "c2.xhtml", "application/xhtml+xml",
       xhtml("c2", "<h1 id=\"s\">Canto</h1><p>II</p><h1 id=\"t\">Canto</h1><p><a href=\"#t\">here</a></p>")},
  };
  EXPECT_EQ(convert_document(epub(items), Format::Epub),
            "[one](#canto) [two](#canto-1) [three](#canto-2)\n\n# Canto\n\nI\n\n# Canto\n\nII\n\n# Canto\n\n"
            "[here](#canto-2)\n");
}

}  // namespace
}  // namespace quillnest::convert
