// OpenDocument files: golden conversions of packages written from XML here.
#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "office_fixtures.hpp"

namespace quillnest::convert {
namespace {

using testing::odf;
using testing::odf_content;

constexpr const char* kText = "application/vnd.oasis.opendocument.text";
constexpr const char* kSheet = "application/vnd.oasis.opendocument.spreadsheet";
constexpr const char* kSlides = "application/vnd.oasis.opendocument.presentation";

std::string error_of(const std::string& bytes, Format format) {
  try {
    convert_document(bytes, format);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "no error";
}

TEST(Odt, TextDocument) {
  std::string styles = std::string("<office:document-styles ") + testing::kOdfNamespaces +
                       "><office:font-face-decls><style:font-face style:name=\"Liberation Mono\" "
                       "svg:font-family=\"'Liberation Mono'\" style:font-pitch=\"fixed\"/></office:font-face-decls>"
                       "<office:styles>"
                       "<style:style style:name=\"Preformatted_20_Text\" style:display-name=\"Preformatted Text\" "
                       "style:family=\"paragraph\"/>"
                       "<style:style style:name=\"Quotations\" style:family=\"paragraph\"/>"
                       "<style:style style:name=\"Strong_20_Emphasis\" style:display-name=\"Strong Emphasis\" "
                       "style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
                       "<text:list-style style:name=\"Numbering_20_123\"><text:list-level-style-number text:level=\"1\"/>"
                       "<text:list-level-style-bullet text:level=\"2\"/></text:list-style>"
                       "</office:styles><office:automatic-styles><style:style style:name=\"T1\" style:family=\"text\">"
                       "<style:text-properties fo:font-style=\"italic\"/></style:style></office:automatic-styles>"
                       "</office:document-styles>";
  std::string automatic =
      "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
      "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties style:font-name=\"Liberation Mono\"/>"
      "</style:style>"
      "<style:style style:name=\"T3\" style:family=\"text\"><style:text-properties "
      "style:text-line-through-style=\"solid\"/></style:style>"
      "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Preformatted_20_Text\"/>"
      "<text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\"/>"
      "<text:list-level-style-number text:level=\"2\"/></text:list-style>";
  std::string body =
      "<text:sequence-decls><text:sequence-decl text:name=\"Figure\"/></text:sequence-decls>"
      "<text:h text:outline-level=\"1\">报告 <text:span text:style-name=\"T1\">标题</text:span></text:h>"
      "<text:p>Some <text:span text:style-name=\"T1\">bold</text:span>,<text:s/>"
      "<text:span text:style-name=\"T3\">struck</text:span> and <text:span text:style-name=\"T2\">code()</text:span> "
      "with a <text:a xlink:href=\"https://example.com/\">link</text:a>"
      "<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>"
      "<text:p>The note.</text:p></text:note-body></text:note>.\n   Wrapped   line"
      "<office:annotation><text:p>a comment</text:p></office:annotation><text:line-break/>next &lt;b&gt;</text:p>"
      "<text:p text:style-name=\"P1\">x = 1</text:p><text:p text:style-name=\"P1\">  y = 2</text:p>"
      "<text:p text:style-name=\"Quotations\">Quoted</text:p>"
      "<text:list text:style-name=\"L1\"><text:list-item><text:p>one</text:p><text:list><text:list-item>"
      "<text:p>first</text:p></text:list-item><text:list-item><text:p>second</text:p></text:list-item></text:list>"
      "</text:list-item><text:list-item><text:p>two</text:p></text:list-item></text:list>"
      "<text:list text:style-name=\"Numbering_20_123\"><text:list-item><text:p>numbered</text:p></text:list-item>"
      "<text:list-item><text:p>again</text:p></text:list-item></text:list>"
      "<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"3\"/>"
      "<table:table-header-rows><table:table-row><table:table-cell><text:p>A</text:p></table:table-cell>"
      "<table:table-cell table:number-columns-spanned=\"2\"><text:p>B|C</text:p></table:table-cell>"
      "<table:covered-table-cell/></table:table-row></table:table-header-rows>"
      "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"><text:p>x</text:p></table:table-cell>"
      "<table:table-cell><text:p>1</text:p><text:p>2</text:p></table:table-cell></table:table-row></table:table>"
      "<text:section><text:p><draw:frame><draw:image xlink:href=\"Pictures/1.png\"/><svg:title>A photo</svg:title>"
      "</draw:frame></text:p></text:section>"
      "<text:tracked-changes><text:changed-region><text:deletion><text:p>deleted</text:p></text:deletion>"
      "</text:changed-region></text:tracked-changes>";
  std::string expected =
      "# 报告 **标题**\n\n"
      "Some **bold**, ~~struck~~ and `code()` with a [link](https://example.com/)[^1]. Wrapped line\\\n"
      "next \\<b\\>\n\n"
      "```\nx = 1\n  y = 2\n```\n\n"
      "> Quoted\n\n"
      "- one\n  1. first\n  2. second\n- two\n"
      "1. numbered\n2. again\n\n"
      "| A | B\\|C |  |\n| --- | --- | --- |\n| x | x | 1 2 |\n\n"
      "A photo\n\n"
      "[^1]: The note.\n";
  EXPECT_EQ(convert_document(odf(kText, odf_content("text", body, automatic), styles), Format::Odt), expected);
}

// Links to bookmarks and headings lead to the heading's anchor, wherever
// the heading stands; a place before any heading leaves the link's text.
TEST(Odt, LinksInsideTheDocumentReachTheirHeading) {
  struct Case {
    const char* body;
    const char* expected;
  };
  const Case cases[] = {
      {"<text:p><text:a xlink:href=\"#__RefHeading__1\">Intro</text:a></text:p>"
       "<text:h text:outline-level=\"1\"><text:bookmark-start text:name=\"__RefHeading__1\"/>Intro"
       "<text:bookmark-end text:name=\"__RefHeading__1\"/></text:h>",
       "[Intro](#intro)\n\n# Intro\n"},
      {"<text:p><text:a xlink:href=\"#Part two|outline\">two</text:a></text:p>"
       "<text:h text:outline-level=\"2\">Part two</text:h>",
       "[two](#part-two)\n\n## Part two\n"},
      {"<text:h text:outline-level=\"1\">Intro</text:h><text:p>Some <text:bookmark text:name=\"in text\"/>text</text:p>"
       "<text:p><text:a xlink:href=\"#in%20text\">back</text:a></text:p>",
       "# Intro\n\nSome text\n\n[back](#intro)\n"},
      {"<text:p><text:bookmark text:name=\"gap\"/></text:p><text:h text:outline-level=\"1\">Next</text:h>"
       "<text:p><text:a xlink:href=\"#gap\">up</text:a></text:p>",
       "# Next\n\n[up](#next)\n"},
      {"<text:p>Before<text:bookmark text:name=\"early\"/> <text:a xlink:href=\"#early\">early</text:a> "
       "<text:a xlink:href=\"#nowhere\">lost</text:a></text:p><text:h text:outline-level=\"1\">Later</text:h>",
       "Before early lost\n\n# Later\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(convert_document(odf(kText, odf_content("text", c.body)), Format::Odt), c.expected) << c.body;
}

TEST(Ods, SheetsWithRepeatedRowsAndColumns) {
  std::string body =
      "<table:table table:name=\"数据\"><table:table-column table:number-columns-repeated=\"1024\"/>"
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>名称</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"string\"><text:p>数量</text:p></table:table-cell>"
      "<table:table-cell table:number-columns-repeated=\"1022\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell office:value-type=\"string\">"
      "<text:p>a</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"1.5\">"
      "<text:p>1.50</text:p></table:table-cell><table:table-cell table:number-columns-repeated=\"1022\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell table:number-columns-repeated=\"1024\"/>"
      "</table:table-row>"
      "<table:table-row><table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-31\"/>"
      "<table:table-cell office:value-type=\"percentage\" office:value=\"0.5\"><text:p>50%</text:p>"
      "<office:annotation><text:p>note</text:p></office:annotation></table:table-cell></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell table:number-columns-repeated=\"1024\"/>"
      "</table:table-row></table:table>"
      "<table:table table:name=\"Empty\"><table:table-row table:number-rows-repeated=\"1048576\">"
      "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row></table:table>";
  EXPECT_EQ(convert_document(odf(kSheet, odf_content("spreadsheet", body)), Format::Ods),
            "## 数据\n\n| 名称 | 数量 |\n| --- | --- |\n| a | 1.50 |\n| a | 1.50 |\n| 2024-01-31 | 50% |\n");
}

// A cell's link: an address outside the workbook, or a place in one of
// its sheets (also one further on), which the note shows under the
// sheet's heading.
TEST(Ods, CellLinksStayLinks) {
  auto cell = [](const std::string& content, const std::string& attributes = "") {
    return "<table:table-cell office:value-type=\"string\"" + attributes + "><text:p>" + content + "</text:p></table:table-cell>";
  };
  auto link = [](const std::string& href, const std::string& text) {
    return "<text:a xlink:type=\"simple\" xlink:href=\"" + href + "\">" + text + "</text:a>";
  };
  std::string body =
      "<table:table table:name=\"Links\"><table:table-row>" + cell(link("https://example.com/a b", "site")) +
      cell(link("#'Other Sheet'.A1", "next")) + cell(link("#Links.B2", "here")) + "</table:table-row><table:table-row>" +
      cell(link("javascript:alert(1)", "script")) + cell(link("#Gone.A1", "gone")) +
      cell("see " + link("https://example.com/x", "x|y"), " table:number-columns-repeated=\"2\"") +
      "</table:table-row></table:table>"
      "<table:table table:name=\"Other Sheet\"><table:table-row>" + cell(link("#$Links.$A$1:.$B$2", "back")) +
      "</table:table-row></table:table>";
  EXPECT_EQ(convert_document(odf(kSheet, odf_content("spreadsheet", body)), Format::Ods),
            "## Links\n\n| [site](https://example.com/a%20b) | [next](#other-sheet) | [here](#links) |  |\n"
            "| --- | --- | --- | --- |\n| script | gone | [see x\\|y](https://example.com/x) | [see x\\|y](https://example.com/x) |\n\n"
            "## Other Sheet\n\n| [back](#links) |\n| --- |\n");
}

TEST(Odp, PagesAsSlides) {
  std::string body =
      "<draw:page draw:name=\"page1\"><draw:frame presentation:class=\"title\"><draw:text-box><text:p>Hello</text:p>"
      "</draw:text-box></draw:frame><draw:frame presentation:class=\"outline\"><draw:text-box><text:list><text:list-item>"
      "<text:p>Point</text:p><text:list><text:list-item><text:p>Sub</text:p></text:list-item></text:list>"
      "</text:list-item></text:list></draw:text-box></draw:frame>"
      "<draw:frame presentation:class=\"page-number\"><draw:text-box><text:p>1</text:p></draw:text-box></draw:frame>"
      "<presentation:notes><draw:page-thumbnail/><draw:frame presentation:class=\"notes\"><draw:text-box>"
      "<text:p>Say hello.</text:p></draw:text-box></draw:frame></presentation:notes></draw:page>"
      "<draw:page draw:name=\"page2\"><draw:custom-shape><text:p>Shape text</text:p></draw:custom-shape>"
      "<draw:frame><table:table><table:table-row><table:table-cell><text:p>k</text:p></table:table-cell>"
      "<table:table-cell><text:p>v</text:p></table:table-cell></table:table-row></table:table></draw:frame></draw:page>";
  EXPECT_EQ(convert_document(odf(kSlides, odf_content("presentation", body)), Format::Odp),
            "## Hello\n\n- Point\n  - Sub\n\n> Say hello.\n\n---\n\nShape text\n\n| k | v |\n| --- | --- |\n");
}

// A chart is an object of its own in the package, with the table of data
// it shows inside it; its words come where it stood, as in workbooks and
// presentations of the other formats.
TEST(OpenDocument, ChartsLeaveTheirWords) {
  auto cell = [](const std::string& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
  };
  std::string chart =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + std::string(testing::kOdfNamespaces) +
      " xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\"><office:body><office:chart>"
      "<chart:chart chart:class=\"chart:bar\"><chart:title><text:p>Revenue by quarter</text:p></chart:title>"
      "<chart:legend/><chart:plot-area><chart:axis chart:dimension=\"x\"><chart:title><text:p>Quarter</text:p>"
      "</chart:title><chart:categories table:cell-range-address=\"local-table.$A$2:.$A$3\"/></chart:axis>"
      "<chart:axis chart:dimension=\"y\"><chart:title><text:p>Million yuan</text:p></chart:title></chart:axis>"
      "<chart:series chart:values-cell-range-address=\"local-table.$B$2:.$B$3\" chart:label-cell-address=\"local-table.$B$1\"/>"
      "<chart:series chart:values-cell-range-address=\"local-table.$C$2:.$C$3\" chart:label-cell-address=\"local-table.$C$1\"/>"
      "</chart:plot-area><table:table table:name=\"local-table\"><table:table-header-rows><table:table-row>"
      "<table:table-cell><text:p/></table:table-cell>" + cell("2024") + cell("2025 *") +
      "</table:table-row></table:table-header-rows><table:table-rows><table:table-row>" + cell("Q1") +
      "<table:table-cell office:value-type=\"float\" office:value=\"12\" table:number-columns-repeated=\"2\"><text:p>12</text:p>"
      "</table:table-cell></table:table-row><table:table-row>" + cell("Q2") + "</table:table-row></table:table-rows>"
      "</table:table></chart:chart></office:chart></office:body></office:document-content>";
  const std::string frame = "<draw:frame draw:name=\"Chart\"><draw:object xlink:href=\"./Object 1\" xlink:type=\"simple\">"
                            "<loext:p xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\"/>"
                            "</draw:object><draw:image xlink:href=\"./ObjectReplacements/Object 1\"/></draw:frame>";
  const std::string words = "Revenue by quarter\n\nQuarter\n\nMillion yuan\n\n- 2024\n- 2025 \\*\n\nQ1, Q2\n";
  std::vector<testing::Part> parts = {{"Object 1/content.xml", chart}, {"ObjectReplacements/Object 1", "SVM1 picture"}};
  std::string slides = "<draw:page draw:name=\"Results\"><draw:frame presentation:class=\"title\"><draw:text-box><text:p>"
                       "Results</text:p></draw:text-box></draw:frame>" + frame + "</draw:page>";
  EXPECT_EQ(convert_document(odf(kSlides, odf_content("presentation", slides), "", "", parts), Format::Odp),
            "## Results\n\n" + words);
  // In a text document the picture standing in for the chart is counted
  // among those no note shows.
  std::string text = "<text:p>Figure:" + frame + "</text:p><text:p>After.</text:p>";
  EXPECT_EQ(place_pictures(convert_with_pictures(odf(kText, odf_content("text", text), "", "", parts), Format::Odt), {}),
            "Figure:\n\n" + words + "\nAfter.\n\n（1 张图片未能保存）\n");
}

TEST(OpenDocument, EncryptedMissingAndMismatchedParts) {
  std::string encrypted = odf(kText, "not XML at all: encrypted bytes", "",
                              "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">"
                              "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\" manifest:checksum=\"x\">"
                              "<manifest:algorithm manifest:algorithm-name=\"Blowfish CFB\"/></manifest:encryption-data>"
                              "</manifest:file-entry>");
  EXPECT_EQ(error_of(encrypted, Format::Odt), "document is encrypted");
  EXPECT_EQ(error_of(testing::zip_of({{"mimetype", kText}}), Format::Odt), "missing required part: content.xml");
  EXPECT_EQ(error_of(odf(kText, odf_content("text", "<text:p>x</text:p>")), Format::Ods),
            "malformed document (content.xml): no spreadsheet body");
  EXPECT_EQ(error_of(odf(kText, odf_content("text", "<text:p>unclosed")), Format::Odt)
                ,
            "malformed document (content.xml): line 1: Opening and ending tag mismatch: p line 1 and text");
}

}  // namespace
}  // namespace quillnest::convert
