// Word documents: golden conversions of packages written from XML here.
#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "office_fixtures.hpp"

namespace quillnest::convert {
namespace {

using testing::docx;
using testing::Part;

std::string run(const std::string& text, const std::string& props = "") {
  return "<w:r>" + (props.empty() ? "" : "<w:rPr>" + props + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r>";
}
std::string para(const std::string& runs, const std::string& props = "") {
  return "<w:p>" + (props.empty() ? "" : "<w:pPr>" + props + "</w:pPr>") + runs + "</w:p>";
}
std::string styled(const std::string& style, const std::string& text) {
  return para(run(text), "<w:pStyle w:val=\"" + style + "\"/>");
}
std::string numbered(const std::string& num, int level, const std::string& text) {
  return para(run(text), "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" + num +
                             "\"/></w:numPr>");
}

const std::string kStyles = std::string("<w:styles ") + testing::kWordNamespaces +
                            ">"
                            "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:rPr><w:b/></w:rPr></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Chapter\"><w:name w:val=\"Chapter\"/>"
                            "<w:basedOn w:val=\"Heading1\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Outline3\"><w:name w:val=\"Level three\"/>"
                            "<w:pPr><w:outlineLvl w:val=\"2\"/></w:pPr></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Code\"><w:name w:val=\"HTML Preformatted\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name w:val=\"List Bullet\"/>"
                            "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
                            "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:rPr><w:b/></w:rPr></w:style>"
                            "<w:style w:type=\"character\" w:styleId=\"HTMLCode\"><w:name w:val=\"HTML Code\"/></w:style>"
                            "</w:styles>";

const std::string kNumbering =
    std::string("<w:numbering ") + testing::kWordNamespaces +
    ">"
    "<w:abstractNum w:abstractNumId=\"10\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"20\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"decimal\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"10\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"20\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"20\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"10\"/>"
    "</w:lvlOverride></w:num>"
    "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"20\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"0\"/>"
    "</w:lvlOverride></w:num>"
    "</w:numbering>";

std::string convert(const std::string& body, const std::string& rels = "") {
  return convert_document(docx(body, rels, {{"word/styles.xml", kStyles}, {"word/numbering.xml", kNumbering}}),
                          Format::Docx);
}

TEST(Docx, RunFormattingAndEscaping) {
  std::string body = para(run("Plain ") + run("bold", "<w:b/>") + run(" both", "<w:b/><w:i/>") + run(" &amp; ") +
                          run("gone", "<w:strike/>") + run(" ") + run("x &lt; y", "<w:rFonts w:ascii=\"Consolas\"/>") +
                          run(" and ") + run("z", "<w:rStyle w:val=\"HTMLCode\"/>") + run(" is ") +
                          run("strong", "<w:rStyle w:val=\"Strong\"/>") + run(" not", "<w:b w:val=\"0\"/>")) +
                     para(run("&lt;script&gt;alert(1)&lt;/script&gt; *no* $x$ &amp;amp; ") + run("[x](y)")) +
                     para(run("1. not a list")) + para(run("# not a heading")) + para(run("   ")) +
                     para(run("hidden", "<w:vanish/>") + run("shown"));
  EXPECT_EQ(convert(body),
            "Plain **bold *both*** & ~~gone~~ `x < y` and `z` is **strong** not\n\n"
            "\\<script\\>alert(1)\\</script\\> \\*no\\* \\$x\\$ \\&amp; \\[x\\](y)\n\n"
            "1\\. not a list\n\n"
            "\\# not a heading\n\n"
            "shown\n");
}

TEST(Docx, HeadingsFromStylesAndOutlineLevels) {
  std::string body = styled("Title", "The report") + styled("Heading1", "Intro #") + styled("Chapter", "Based on") +
                     styled("Outline3", "Third") + para(run("Direct"), "<w:outlineLvl w:val=\"1\"/>") +
                     para(run("Body"), "<w:pStyle w:val=\"Heading1\"/><w:outlineLvl w:val=\"9\"/>") +
                     styled("Missing", "Unknown style");
  EXPECT_EQ(convert(body),
            "# The report\n\n# Intro \\#\n\n# Based on\n\n### Third\n\n## Direct\n\nBody\n\nUnknown style\n");
}

TEST(Docx, ListsNestAndNumberFromTheNumberingPart) {
  std::string body = numbered("1", 0, "apple") + numbered("1", 1, "first") + numbered("1", 1, "second") +
                     numbered("1", 0, "pear") + styled("ListBullet", "by style") + para(run("between")) +
                     numbered("2", 0, "three") + numbered("2", 1, "a") + numbered("2", 0, "four") +
                     numbered("2", 1, "a again") + numbered("3", 0, "ten") + numbered("0", 0, "not listed") +
                     numbered("4", 0, "zero") + numbered("4", 0, "one");
  EXPECT_EQ(convert(body),
            "- apple\n  1. first\n  2. second\n- pear\n- by style\n\n"
            "between\n\n"
            "3. three\n   1. a\n4. four\n   1. a again\n10. ten\n\n"
            "not listed\n\n"
            "0. zero\n1. one\n");
}

TEST(Docx, CodeBlocksAndQuotes) {
  std::string body = styled("Code", "int main() {") + para(run("  return 0;") + "<w:r><w:br/></w:r>" + run("}"),
                                                           "<w:pStyle w:val=\"Code\"/>") +
                     styled("Quote", "Quoted *text*") + styled("Quote", "second") + para(run("after"));
  EXPECT_EQ(convert(body), "```\nint main() {\n  return 0;\n}\n```\n\n> Quoted \\*text\\*\n>\n> second\n\nafter\n");
}

TEST(Docx, ParagraphsInAMonospaceFontAreOneCodeBlock) {
  // Code set by direct formatting: each line a paragraph of its own, its
  // indentation in spaces or tabs, a blank line an empty paragraph.
  const std::string mono = "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/>";
  std::string tab = "<w:r><w:rPr>" + mono + "</w:rPr><w:tab/></w:r>";
  std::string body = para(run("Before:")) + para(run("def f(x):", mono)) + para(run("    if x:", mono)) +
                     para(tab + run("return *x*", mono)) + para("") + para(run("  ", mono) + run("f(1)", mono + "<w:b/>")) +
                     para(run("Call ") + run("f(2)", mono) + run(" inline.")) + para(run("print()", mono));
  EXPECT_EQ(convert(body),
            "Before:\n\n```\ndef f(x):\n    if x:\n\treturn *x*\n\n  f(1)\n```\n\n"
            "Call `f(2)` inline.\n\n```\nprint()\n```\n");
}

TEST(Docx, LinksFromRelationshipsAndFields) {
  std::string rels =
      "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
      "Target=\"https://example.com/a b\" TargetMode=\"External\"/>"
      "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
      "Target=\"javascript:alert(1)\" TargetMode=\"External\"/>";
  std::string body =
      para(run("See ") + "<w:hyperlink r:id=\"rId7\">" + run("the site", "<w:b/>") + "</w:hyperlink>" + run(", ") +
           "<w:hyperlink w:anchor=\"_Toc1\">" + run("a bookmark") + "</w:hyperlink>" + run(", ") +
           "<w:hyperlink r:id=\"rId8\">" + run("a script") + "</w:hyperlink>") +
      para("<w:fldSimple w:instr=\" HYPERLINK &quot;https://simple.example/&quot; \">" + run("simple") +
           "</w:fldSimple>" + run(" and ") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" +
           "<w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \"https://complex.example/?q=1\" \\o \"tip\" </w:instrText></w:r>" +
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("complex") +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + run(" page ") +
           "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
           run("7") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
      // The space at a link's end parts it from the next word.
      para(run("Run") + "<w:hyperlink r:id=\"rId7\">" + run(" it with ") + "</w:hyperlink>" + run("logcheck", "<w:rStyle w:val=\"HTMLCode\"/>"));
  EXPECT_EQ(convert(body, rels),
            "See [**the site**](https://example.com/a%20b), a bookmark, a script\n\n"
            "[simple](https://simple.example/) and [complex](https://complex.example/?q=1) page 7\n\n"
            "Run [it with](https://example.com/a%20b) `logcheck`\n");
}

// Links to bookmarks, as a table of contents has them, lead to the heading
// each bookmark stands for, also when the heading comes after the link.
TEST(Docx, LinksToBookmarksReachTheirHeading) {
  auto link = [](const std::string& bookmark, const std::string& text) {
    return "<w:hyperlink w:anchor=\"" + bookmark + "\">" + run(text) + "</w:hyperlink>";
  };
  auto mark = [](const std::string& name) { return "<w:bookmarkStart w:id=\"0\" w:name=\"" + name + "\"/><w:bookmarkEnd w:id=\"0\"/>"; };
  std::string jump = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                     "<w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \\l \"_Toc2\" \\h </w:instrText></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("Part two") +
                     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  std::string body =
      para(link("_Toc1", "Intro")) + para(jump) + para(link("gap", "Last")) +
      para(link("inText", "a remark") + run(", ") + link("early", "early") + run(", ") + link("nowhere", "lost")) +
      para(run("Before") + mark("early")) +
      // In the heading; in a paragraph after it; between paragraphs just
      // before one; in an empty paragraph before one.
      para(mark("_Toc1") + run("Intro"), "<w:pStyle w:val=\"Heading1\"/>") + para(run("Some ") + mark("inText") + run("text")) +
      mark("_Toc2") + styled("Heading1", "Part two") + para(mark("gap")) + styled("Heading1", "Last one");
  EXPECT_EQ(convert(body),
            "[Intro](#intro)\n\n[Part two](#part-two)\n\n[Last](#last-one)\n\n"
            "[a remark](#intro), early, lost\n\n"
            "Before\n\n# Intro\n\nSome text\n\n# Part two\n\n# Last one\n");
}

TEST(Docx, TablesBecomePipeTables) {
  auto cell = [](const std::string& text, const std::string& props = "") {
    return "<w:tc>" + (props.empty() ? "" : "<w:tcPr>" + props + "</w:tcPr>") + para(run(text)) + "</w:tc>";
  };
  std::string body = "<w:tbl><w:tblPr/><w:tblGrid/>"
                     "<w:tr>" + cell("名称") + cell("值") + cell("说明") + "</w:tr>"
                     "<w:tr>" + cell("a|b") + cell("wide", "<w:gridSpan w:val=\"2\"/>") + "</w:tr>"
                     "<w:tr><w:tc>" + para(run("two")) + para(run("paragraphs")) + "</w:tc>" + cell("") +
                     "<w:tc><w:tbl><w:tr>" + cell("in") + cell("ner") + "</w:tr></w:tbl><w:p/></w:tc></w:tr>"
                     "</w:tbl>";
  EXPECT_EQ(convert(body),
            "| 名称 | 值 | 说明 |\n| --- | --- | --- |\n| a\\|b | wide |  |\n| two paragraphs |  | in ner |\n");
}

TEST(Docx, FootnotesAndEndnotesAtTheEnd) {
  std::string notes = std::string("<w:footnotes ") + testing::kWordNamespaces +
                      "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
                      "<w:footnote w:id=\"2\">" +
                      para("<w:r><w:footnoteRef/></w:r>" + run(" First note.")) + para(run("More of it.")) +
                      "</w:footnote><w:footnote w:id=\"3\">" + para(run("Unused.")) + "</w:footnote></w:footnotes>";
  std::string endnotes = std::string("<w:endnotes ") + testing::kWordNamespaces + "><w:endnote w:id=\"2\">" +
                         para(run("An endnote.")) + "</w:endnote></w:endnotes>";
  std::string body = para(run("Text") + "<w:r><w:footnoteReference w:id=\"2\"/></w:r>" + run(" and") +
                          "<w:r><w:endnoteReference w:id=\"2\"/></w:r>" + run("."));
  EXPECT_EQ(convert_document(docx(body, "", {{"word/footnotes.xml", notes}, {"word/endnotes.xml", endnotes}}),
                             Format::Docx),
            "Text[^1] and[^2].\n\n[^1]: First note.\n\n    More of it.\n\n[^2]: An endnote.\n");
}

TEST(Docx, PicturesTextBoxesAndRevisions) {
  std::string rels =
      "<Relationship Id=\"rIdImg\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"media/image1.png\"/>"
      "<Relationship Id=\"rIdLink\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"https://example.com/p.png\" TargetMode=\"External\"/>";
  auto drawing = [](const std::string& alt, const std::string& blip) {
    return "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"Picture 1\" descr=\"" + alt +
           "\"/><a:graphic><a:graphicData><a:blip " + blip + "/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  };
  std::string body =
      para(run("Chart: ") + drawing("Sales by *region*", "r:embed=\"rIdImg\"")) +
      para(drawing("Logo", "r:link=\"rIdLink\"")) + para(drawing("", "r:embed=\"rIdImg\"") + run("no alt")) +
      para(run("Kept ") + "<w:del><w:r><w:delText>removed</w:delText></w:r></w:del><w:ins>" + run("inserted") +
           "</w:ins>" + "<w:r><w:t xml:space=\"preserve\"> end</w:t></w:r>" +
           "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:docPr id=\"2\" name=\"Box\"/>"
           "<a:graphic><a:graphicData><w:txbxContent>" +
           para(run("In the box")) +
           "</w:txbxContent></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
           "<mc:Fallback><w:pict><w:txbxContent>" +
           para(run("In the box")) + "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>");
  EXPECT_EQ(convert(body, rels),
            "Chart: Sales by \\*region\\*\n\n![Logo](https://example.com/p.png)\n\nno alt\n\nKept inserted end\n\n"
            "In the box\n");
}

TEST(Docx, DiagramsKeepTheirPointsAsAList) {
  std::string rels = "<Relationship Id=\"rIdDm\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                     "diagramData\" Target=\"diagrams/data1.xml\"/>";
  std::string diagram =
      "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"Diagram 1\"/><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"><dgm:relIds "
      "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" r:dm=\"rIdDm\" r:lo=\"rIdLo\" "
      "r:qs=\"rIdQs\" r:cs=\"rIdCs\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  std::string data = testing::diagram_data(
      {{0, "Plan"}, {1, "Budget"}, {1, "Team *lead*"}, {0, "Build"}, {0, ""}, {1, "Under an empty point"}, {0, "Ship"}});
  EXPECT_EQ(convert_document(docx(para(run("Steps:") + diagram) + para(run("After.")), rels,
                                  {{"word/diagrams/data1.xml", data}}),
                             Format::Docx),
            "Steps:\n\n- Plan\n  - Budget\n  - Team \\*lead\\*\n- Build\n- Under an empty point\n- Ship\n\nAfter.\n");
}

TEST(Docx, ChartsLeaveTheirWords) {
  std::string rels = "<Relationship Id=\"rIdChart\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/chart\" Target=\"charts/chart1.xml\"/>";
  std::string chart =
      "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:title><c:tx><c:rich><a:p><a:r>"
      "<a:t>Sales</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea><c:pieChart><c:ser><c:tx><c:v>2024</c:v></c:tx>"
      "<c:cat><c:strLit><c:pt idx=\"0\"><c:v>East</c:v></c:pt><c:pt idx=\"1\"><c:v>West</c:v></c:pt></c:strLit></c:cat>"
      "</c:ser></c:pieChart></c:plotArea></c:chart></c:chartSpace>";
  std::string drawing =
      "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"Chart 1\"/><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdChart\"/></a:graphicData></a:graphic>"
      "</wp:inline></w:drawing></w:r>";
  EXPECT_EQ(convert_document(docx(para(run("Figure:") + drawing) + para(run("After.")), rels,
                                  {{"word/charts/chart1.xml", chart}}),
                             Format::Docx),
            "Figure:\n\nSales\n\n- 2024\n\nEast, West\n\nAfter.\n");
}

TEST(Docx, MainPartFromThePackageRelationshipsAndMacroDocuments) {
  std::string document = std::string("<w:document ") + testing::kWordNamespaces + "><w:body>" + para(run("Macro body")) +
                         "</w:body></w:document>";
  std::string package = testing::zip_of(
      {{"_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"/word/main%20part.xml\"/></Relationships>"},
       {"word/main part.xml", document},
       {"word/vbaProject.bin", "\x01\x02 macros are never run"}});
  EXPECT_EQ(convert_document(package, Format::Docm), "Macro body\n");
  EXPECT_EQ(convert_document(docx(""), Format::Docx), "");
}

}  // namespace
}  // namespace quillnest::convert
