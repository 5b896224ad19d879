// Presentations and workbooks: golden conversions of packages written
// from XML here, and the number formats of cells.
#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "convert/ooxml/number_format.hpp"
#include "office_fixtures.hpp"

namespace quillnest::convert {
namespace {

using testing::Slide;
using testing::SheetXml;

std::string shape(const std::string& placeholder, const std::string& paragraphs) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + placeholder +
         "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>" + paragraphs + "</p:txBody></p:sp>";
}
std::string ap(const std::string& runs, const std::string& props = "") {
  return "<a:p>" + props + runs + "<a:endParaRPr lang=\"en-US\"/></a:p>";
}
std::string ar(const std::string& text, const std::string& attributes = "", const std::string& children = "") {
  return "<a:r><a:rPr lang=\"en-US\"" + attributes + ">" + children + "</a:rPr><a:t>" + text + "</a:t></a:r>";
}
// A frame of a chart or a diagram: `element` of its namespace, kind `kind`.
std::string graphic_frame(const std::string& kind, const std::string& element) {
  std::string uri = "http://schemas.openxmlformats.org/drawingml/2006/" + kind;
  return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"5\" name=\"Frame\"/></p:nvGraphicFramePr><a:graphic>"
         "<a:graphicData uri=\"" + uri + "\"><" + element + " xmlns:" + element.substr(0, element.find(':')) + "=\"" +
         uri + "\"/></a:graphicData></a:graphic></p:graphicFrame>";
}

TEST(Pptx, SlidesInOrderWithTitlesListsTablesAndNotes) {
  std::string table =
      "<p:graphicFrame><a:graphic><a:graphicData><a:tbl>"
      "<a:tr><a:tc><a:txBody>" + ap(ar("区域")) + "</a:txBody></a:tc><a:tc><a:txBody>" + ap(ar("收入")) +
      "</a:txBody></a:tc></a:tr><a:tr><a:tc><a:txBody>" + ap(ar("华东")) + "</a:txBody></a:tc><a:tc><a:txBody>" +
      ap(ar("12")) + "</a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
  std::vector<Slide> slides = {
      {shape("<p:ph type=\"body\" idx=\"1\"/>", ap(ar("Point")) + ap(ar("Detail", " b=\"1\""), "<a:pPr lvl=\"1\"/>") +
                                                    ap(ar("Plain"), "<a:pPr><a:buNone/></a:pPr>")) +
           shape("<p:ph type=\"ctrTitle\"/>", ap(ar("Quarterly ") + ar("review", " i=\"1\""))) +
           shape("<p:ph type=\"sldNum\" idx=\"12\"/>", ap(ar("1"))),
       "",
       shape("<p:ph type=\"body\" idx=\"1\"/>", ap(ar("Speaker notes here.")) + ap(ar("Second line.")))},
      {shape("", ap(ar("A text box &lt;b&gt;")) +
                     ap(ar("one"), "<a:pPr><a:buAutoNum type=\"arabicPeriod\"/></a:pPr>") +
                     ap(ar("two"), "<a:pPr><a:buAutoNum type=\"arabicPeriod\"/></a:pPr>")) +
           "<p:grpSp>" + shape("", ap(ar("In a group"))) + "</p:grpSp>" + table +
           "<p:pic><p:nvPicPr><p:cNvPr id=\"9\" name=\"Picture\" descr=\"A chart\"/></p:nvPicPr></p:pic>",
       "", ""},
      {shape("<p:ph type=\"title\"/>", ap(ar("Links"))) +
           shape("<p:ph idx=\"1\"/>",
                 ap(ar("site", "", "<a:hlinkClick r:id=\"rId5\"/>") + ar(" and ") +
                    ar("code", "", "<a:latin typeface=\"Courier New\"/>"))),
       "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
       "Target=\"https://example.com/\" TargetMode=\"External\"/>", ""},
  };
  std::string expected =
      "## Quarterly *review*\n\n- Point\n  - **Detail**\n\nPlain\n\n> Speaker notes here.\n>\n> Second line.\n\n"
      "---\n\nA text box \\<b\\>\n\n1. one\n2. two\n\nIn a group\n\n| 区域 | 收入 |\n| --- | --- |\n| 华东 | 12 |\n\n"
      "A chart\n\n"
      "---\n\n## Links\n\n- [site](https://example.com/) and `code`\n";
  for (Format f : {Format::Pptx, Format::Pptm, Format::Ppsx, Format::Ppsm})
    EXPECT_EQ(convert_document(testing::pptx(slides), f), expected);
}

// Paragraphs set in a monospace font are lines of one code block, their
// indentation kept; a paragraph's line breaks stay line breaks.
TEST(Pptx, CodeBlocksAndLineBreaks) {
  auto code = [](const std::string& text) { return ar(text, "", "<a:latin typeface=\"Consolas\"/>"); };
  const std::string br = "<a:br><a:rPr lang=\"en-US\"/></a:br>";
  std::vector<Slide> slides = {
      {shape("", ap(ar("Before:")) + ap(code("def f(x):")) + ap(code("    return x * 2")) + ap("") +
                     ap(code("f(1)") + br + code("f(2)")) + ap(ar("Call ") + code("f(3)") + ar(" inline."))) +
           shape("<p:ph idx=\"1\"/>", ap(code("x = 1")) + ap(code("y = 2")) +
                                           ap(code("listed"), "<a:pPr><a:buChar char=\"•\"/></a:pPr>")),
       "", shape("<p:ph type=\"body\" idx=\"1\"/>", ap(ar("One") + br + ar("two") + br + ar("three")))},
      {shape("", ap(ar("First line") + br + ar("second line") + br + ar("third line"))) +
           shape("<p:ph idx=\"1\"/>", ap(ar("Point") + br + ar("its second line"))),
       "", ""},
  };
  EXPECT_EQ(convert_document(testing::pptx(slides), Format::Pptx),
            "Before:\n\n```\ndef f(x):\n    return x * 2\n\nf(1)\nf(2)\n```\n\nCall `f(3)` inline.\n\n"
            "```\nx = 1\ny = 2\n```\n\n- `listed`\n\n> One\\\n> two\\\n> three\n\n"
            "---\n\nFirst line\\\nsecond line\\\nthird line\n\n- Point\\\n  its second line\n");
}

// A slide's formula is written for newer readers inside a choice, with its
// text run together as the fallback; it becomes the note's math, once.
TEST(Pptx, FormulasBecomeTheNotesMath) {
  const auto formula = [](const std::string& math, const std::string& fallback) {
    return "<mc:AlternateContent xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" "
           "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><mc:Choice Requires=\"a14\">"
           "<a14:m>" + math + "</a14:m></mc:Choice><mc:Fallback>" + ar(fallback) + "</mc:Fallback></mc:AlternateContent>";
  };
  const std::string energy = "<m:oMath><m:r><m:t>E=m</m:t></m:r><m:sSup><m:e><m:r><m:t>c</m:t></m:r></m:e>"
                             "<m:sup><m:r><m:t>2</m:t></m:r></m:sup></m:sSup></m:oMath>";
  const std::string force = "<m:oMathPara><m:oMath><m:r><m:t>F=ma</m:t></m:r></m:oMath></m:oMathPara>";
  std::vector<Slide> slides = {
      {shape("", ap(ar("Energy: ") + formula(energy, "E=mc2") + ar(" holds.")) + ap(formula(force, "F=ma"))), "", ""}};
  EXPECT_EQ(convert_document(testing::pptx(slides), Format::Pptx), "Energy: $E=mc^{2}$ holds.\n\n$$F=ma$$\n");
}

TEST(Pptx, DiagramsKeepTheirPointsAsAList) {
  std::string diagram = graphic_frame("diagram", "dgm:relIds r:dm=\"rIdDm\" r:lo=\"rIdLo\" r:qs=\"rIdQs\" r:cs=\"rIdCs\"");
  std::vector<Slide> slides = {
      {shape("<p:ph type=\"title\"/>", ap(ar("Smart Art"))) + diagram,
       "<Relationship Id=\"rIdDm\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "diagramData\" Target=\"../diagrams/data1.xml\"/>",
       ""}};
  std::string data = testing::diagram_data({{0, "规划"}, {1, "预算"}, {0, "Build"}, {1, "Test"}, {2, "Unit"}});
  EXPECT_EQ(convert_document(testing::pptx(slides, {{"ppt/diagrams/data1.xml", data}}), Format::Pptx),
            "## Smart Art\n\n- 规划\n  - 预算\n- Build\n  - Test\n    - Unit\n");
}

TEST(Xlsx, SheetsAsTablesWithSharedStringsAndNumberFormats) {
  std::string styles =
      std::string("<styleSheet ") + testing::kSheetNamespaces +
      "><numFmts><numFmt numFmtId=\"164\" formatCode=\"&quot;¥&quot;#,##0.00\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/></numFmts>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/><xf numFmtId=\"10\"/>"
      "<xf numFmtId=\"165\"/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";
  std::vector<SheetXml> sheets = {
      {"销售",
       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
       "<c r=\"D1\" t=\"inlineStr\"><is><t>增长</t></is></c></row>"
       "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c><c r=\"B2\" s=\"1\"><v>1234567.891</v></c>"
       "<c r=\"C2\" s=\"2\"><v>45292</v></c><c r=\"D2\" s=\"3\"><v>0.1234</v></c></row>"
       "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>A2&amp;\"!\"</f><v>a|b!</v></c><c r=\"B4\" t=\"b\"><v>1</v></c>"
       "<c r=\"C4\" s=\"4\"><v>45292.5</v></c><c r=\"D4\" t=\"e\"><v>#DIV/0!</v></c><c r=\"F4\"><v>0.30000000000000004</v></c></row>"},
      {"Hidden", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "hidden"},
      {"Empty", ""},
      {"Sparse", "<row r=\"3\"><c r=\"C3\"><v>1</v></c></row><row r=\"5\"><c r=\"E5\" s=\"5\"><v>45292.75</v></c></row>"},
  };
  std::string book = testing::xlsx(sheets, {"区域", "收入", "日期", "华东 &lt;script&gt;"}, styles);
  std::string expected =
      "## 销售\n\n"
      "| 区域 | 收入 | 日期 | 增长 |  |  |\n| --- | --- | --- | --- | --- | --- |\n"
      "| 华东 \\<script\\> | ¥1,234,567.89 | 2024-01-01 | 12.34% |  |  |\n"
      "| a\\|b! | TRUE | 2024年1月1日 | \\#DIV/0! |  | 0.3 |\n\n"
      "## Sparse\n\n| 1 |  |  |\n| --- | --- | --- |\n|  |  | 2024-01-01 18:00 |\n";
  EXPECT_EQ(convert_document(book, Format::Xlsx), expected);
  EXPECT_EQ(convert_document(book, Format::Xlsm), expected);
}

TEST(Xlsx, CellLinksStayLinks) {
  std::vector<SheetXml> sheets = {
      {"Links",
       "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>site</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>next</t></is></c>"
       "</row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>script</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t>nowhere</t>"
       "</is></c></row>",
       "visible",
       "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rIdWeb\"/><hyperlink ref=\"B1\" location=\"'Other Sheet'!A1\" display=\"next\"/>"
       "<hyperlink ref=\"A2\" r:id=\"rIdScript\"/><hyperlink ref=\"B2\" location=\"Gone!A1\"/></hyperlinks>",
       "<Relationship Id=\"rIdWeb\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
       "Target=\"https://example.com/a|b\" TargetMode=\"External\"/>"
       "<Relationship Id=\"rIdScript\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
       "Target=\"javascript:alert(1)\" TargetMode=\"External\"/>"},
      {"Other Sheet", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"},
  };
  EXPECT_EQ(convert_document(testing::xlsx(sheets), Format::Xlsx),
            "## Links\n\n| [site](https://example.com/a\\|b) | [next](#other-sheet) |\n| --- | --- |\n| script | nowhere |\n\n"
            "## Other Sheet\n\n| 1 |\n| --- |\n");
}

TEST(Pptx, ChartWordsUnderTheSlide) {
  std::string frame = graphic_frame("chart", "c:chart r:id=\"rIdChart\"");
  auto series = [](const std::string& name, const std::string& cats) {
    return "<c:ser><c:idx val=\"0\"/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache><c:pt idx=\"0\"><c:v>" + name +
           "</c:v></c:pt></c:strCache></c:strRef></c:tx><c:cat><c:strRef><c:strCache>" + cats +
           "</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>12</c:v></c:pt></c:numCache>"
           "</c:numRef></c:val></c:ser>";
  };
  std::string cats = "<c:pt idx=\"0\"><c:v>Q1</c:v></c:pt><c:pt idx=\"1\"><c:v>Q2 *</c:v></c:pt>";
  std::string title = [](const std::string& t) {
    return "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>" + t + "</a:t></a:r></a:p></c:rich></c:tx></c:title>";
  }("Revenue by quarter");
  std::string chart =
      "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart>" + title +
      "<c:plotArea><c:barChart>" + series("2024", cats) + series("2025", cats) +
      "</c:barChart><c:catAx><c:title><c:tx><c:rich><a:p><a:r><a:t>Quarter</a:t></a:r></a:p></c:rich></c:tx></c:title>"
      "</c:catAx><c:valAx><c:title><c:tx><c:rich><a:p><a:r><a:t>Million </a:t></a:r><a:r><a:t>yuan</a:t></a:r></a:p>"
      "</c:rich></c:tx></c:title></c:valAx></c:plotArea><c:legend><c:legendPos val=\"r\"/></c:legend></c:chart></c:chartSpace>";
  std::vector<Slide> slides = {
      {shape("<p:ph type=\"title\"/>", ap(ar("Results"))) + frame,
       "<Relationship Id=\"rIdChart\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" "
       "Target=\"../charts/chart1.xml\"/>"}};
  EXPECT_EQ(convert_document(testing::pptx(slides, {{"ppt/charts/chart1.xml", chart}}), Format::Pptx),
            "## Results\n\nRevenue by quarter\n\nQuarter\n\nMillion yuan\n\n- 2024\n- 2025\n\nQ1, Q2 \\*\n");
}

TEST(Xlsx, CellCapCountsTheWrittenTable) {
  // Two cells far apart would make a table of 16,384 columns.
  std::string book = testing::xlsx({{"S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\"><v>2</v></c></row>"}});
  Limits limits;
  limits.max_items = 10'000;
  try {
    convert_document(book, Format::Xlsx, limits);
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "resource limit exceeded (items): 16384, at most 10000");
  }
}

TEST(NumberFormats, Table) {
  struct Case {
    double value;
    const char* code;
    const char* shown;
  } cases[] = {
      {1234.5, "General", "1234.5"},
      {0.1 + 0.2, "General", "0.3"},
      {1e20, "General", "1E+20"},
      {-3, "General", "-3"},
      {1234.567, "0", "1235"},
      {1234.567, "0.00", "1234.57"},
      {1234.567, "#,##0.00", "1,234.57"},
      {-1234.567, "#,##0.00", "-1,234.57"},
      {-1234.567, "#,##0.00;(#,##0.00)", "(1,234.57)"},
      {0, "#,##0;-#,##0;\"-\"", "-"},
      {0.5, "0%", "50%"},
      {0.12345, "0.0#%", "12.35%"},
      {0.1, "0.0#", "0.1"},
      {12345.678, "0.00E+00", "1.23E+04"},
      {0.000123, "0.0E+00", "1.2E-04"},
      {1500000, "#,##0,,\"M\"", "2M"},
      {42, "[$€-407] #,##0", "€ 42"},
      {42, "[Red]0.0", "42.0"},
      {7, "\"Qty: \"0", "Qty: 7"},
      {45292, "yyyy-mm-dd", "2024-01-01"},
      {45292, "d-mmm-yy", "1-Jan-24"},
      {45292, "dddd, mmmm d", "Monday, January 1"},
      {45292.75, "h:mm AM/PM", "6:00 PM"},
      {45292.75, "hh:mm:ss", "18:00:00"},
      {0.0625, "[h]:mm", "1:30"},
      {1.5, "[h]:mm:ss", "36:00:00"},
      {45292.5, "上午/下午h\"时\"mm\"分\"", "下午12时00分"},
      {60, "yyyy-mm-dd", "1900-02-29"},
      {61, "yyyy-mm-dd", "1900-03-01"},
      {1, "yyyy-mm-dd", "1900-01-01"},
      {0.000694444, "mm:ss.0", "01:00.0"},
      {5, "@", "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number(c.value, c.code), c.shown) << c.code << " " << c.value;
  EXPECT_EQ(format_number(0, "yyyy-mm-dd", true), "1904-01-01");
  EXPECT_TRUE(is_date_format(builtin_number_format(14)));
  EXPECT_TRUE(is_date_format("[h]:mm"));
  EXPECT_FALSE(is_date_format("#,##0.00"));
  EXPECT_FALSE(is_date_format("General"));
  EXPECT_FALSE(is_date_format("\"d\"0"));
}

}  // namespace
}  // namespace quillnest::convert
