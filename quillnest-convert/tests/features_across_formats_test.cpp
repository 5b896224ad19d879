// One feature of documents in every format that has it, written as each
// format writes it: the same sentence must come out the same.
#include <gtest/gtest.h>

#include <functional>

#include "convert/convert.hpp"
#include "convert/html/html_to_markdown.hpp"
#include "office_fixtures.hpp"

namespace quillnest::convert {
namespace {

using namespace testing;

enum class Raise { None, Up, Down };

// A piece of a paragraph: plain text, or raised (superscript) or lowered
// (subscript) text.
struct Piece {
  std::string text;
  Raise script = Raise::None;
};

std::string docx_run(const Piece& p) {
  std::string props = p.script == Raise::Up ? "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
                      : p.script == Raise::Down ? "<w:rPr><w:vertAlign w:val=\"subscript\"/></w:rPr>"
                                                : "";
  return "<w:r>" + props + "<w:t xml:space=\"preserve\">" + p.text + "</w:t></w:r>";
}

std::string odt_span(const Piece& p) {
  if (p.script == Raise::None) return p.text;
  return std::string("<text:span text:style-name=\"") + (p.script == Raise::Up ? "Up" : "Down") + "\">" + p.text +
         "</text:span>";
}

std::string rtf_group(const Piece& p) {
  if (p.script == Raise::None) return rtf_escaped(p.text);
  return std::string(p.script == Raise::Up ? "{\\super " : "{\\sub ") + rtf_escaped(p.text) + "}";
}

std::string pptx_run(const Piece& p) {
  std::string baseline = p.script == Raise::Up ? " baseline=\"30000\"" : p.script == Raise::Down ? " baseline=\"-25000\"" : "";
  return "<a:r><a:rPr lang=\"en-US\"" + baseline + "/><a:t>" + p.text + "</a:t></a:r>";
}

std::string html_piece(const Piece& p) {
  if (p.script == Raise::None) return p.text;
  const char* tag = p.script == Raise::Up ? "sup" : "sub";
  return std::string("<") + tag + ">" + p.text + "</" + tag + ">";
}

// The paragraph in every format, converted.
std::vector<std::pair<std::string, std::string>> in_every_format(const std::vector<Piece>& pieces) {
  auto joined = [&](const std::function<std::string(const Piece&)>& piece) {
    std::string out;
    for (const Piece& p : pieces) out += piece(p);
    return out;
  };
  const std::string odt_styles =
      "<style:style style:name=\"Up\" style:family=\"text\"><style:text-properties style:text-position=\"super 58%\"/>"
      "</style:style><style:style style:name=\"Down\" style:family=\"text\"><style:text-properties "
      "style:text-position=\"-33% 58%\"/></style:style>";
  std::string slide = "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody>"
                      "<a:bodyPr/><a:p>" + joined(pptx_run) + "</a:p></p:txBody></p:sp>";
  return {
      {"docx", convert_document(docx("<w:p>" + joined(docx_run) + "</w:p>"), Format::Docx)},
      {"odt", convert_document(odf("application/vnd.oasis.opendocument.text",
                                   odf_content("text", "<text:p>" + joined(odt_span) + "</text:p>", odt_styles)),
                               Format::Odt)},
      {"rtf", convert_document("{\\rtf1\\ansi " + joined(rtf_group) + "\\par}", Format::Rtf)},
      {"pptx", convert_document(pptx({{slide, "", ""}}), Format::Pptx)},
      {"html", html_to_markdown("<p>" + joined(html_piece) + "</p>")},
  };
}

TEST(AcrossFormats, SuperscriptsAndSubscriptsKeepTheWordBoundary) {
  struct Case {
    std::vector<Piece> pieces;
    const char* markdown;
  } cases[] = {
      {{{"E = mc"}, {"2", Raise::Up}, {" and H"}, {"2", Raise::Down}, {"O"}}, "E = mc² and H₂O\n"},
      {{{"10"}, {"\xE2\x88\x92" "3", Raise::Up}, {" and x"}, {"(n+1)", Raise::Up}}, "10⁻³ and x⁽ⁿ⁺¹⁾\n"},
      {{{"x"}, {"superscript", Raise::Up}, {" and y"}, {"subscript", Raise::Down}, {"word"}},
       "x superscript and y subscript word\n"},
      {{{"the 1"}, {"st", Raise::Up}, {" note"}, {"[2]", Raise::Up}, {" and 文字"}, {"注", Raise::Up}},
       "the 1st note\\[2\\] and 文字注\n"},
  };
  for (const Case& c : cases)
    for (const auto& [format, markdown] : in_every_format(c.pieces)) EXPECT_EQ(markdown, c.markdown) << format;
}

// Word writes a drop cap as a paragraph of its own, framed beside the one
// it begins; OpenDocument as a property of the paragraph.
TEST(AcrossFormats, ADropCapStaysWithItsWord) {
  const std::string frame = "<w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:wrap=\"around\" w:vAnchor=\"text\" w:hAnchor=\"text\"/>";
  auto docx_para = [](const std::string& props, const std::string& runs) {
    return "<w:p><w:pPr>" + props + "</w:pPr>" + runs + "</w:p>";
  };
  auto run = [](const std::string& text, const std::string& props = "") {
    return "<w:r><w:rPr>" + props + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
  };
  std::string word = docx_para("<w:keepNext/>" + frame + "<w:spacing w:after=\"0\"/>", run("D", "<w:sz w:val=\"110\"/>")) +
                     docx_para("", run("rop cap, ") + run("bold", "<w:b/>") + run(" after it.")) +
                     docx_para(frame, run("T")) + docx_para("<w:pStyle w:val=\"Heading1\"/>", run("itle")) +
                     docx_para(frame, run("E"));
  std::string rtf = "{\\rtf1\\ansi \\pard\\plain\\keepn\\dropcapli3\\dropcapt1\\absw0\\dxfrtext180 {\\fs110 D}\\par"
                    "\\pard\\plain rop cap, {\\b bold} after it.\\par"
                    "\\pard\\dropcapli2\\dropcapt2 T\\par\\pard\\outlinelevel0 itle\\par\\pard\\dropcapt1 E\\par}";
  std::string odt = odf("application/vnd.oasis.opendocument.text",
                        odf_content("text",
                                    "<text:p text:style-name=\"Drop\">Drop cap, <text:span text:style-name=\"B\">bold</text:span> "
                                    "after it.</text:p><text:h text:outline-level=\"1\">Title</text:h><text:p>E</text:p>",
                                    "<style:style style:name=\"Drop\" style:family=\"paragraph\"><style:paragraph-properties>"
                                    "<style:drop-cap style:lines=\"3\" style:length=\"1\"/></style:paragraph-properties></style:style>"
                                    "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties "
                                    "fo:font-weight=\"bold\"/></style:style>"));
  const std::string styles = std::string("<w:styles ") + kWordNamespaces +
                             "><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style></w:styles>";
  const char* markdown = "Drop cap, **bold** after it.\n\n# Title\n\nE\n";
  EXPECT_EQ(convert_document(docx(word, "", {{"word/styles.xml", styles}}), Format::Docx), markdown);
  EXPECT_EQ(convert_document(rtf, Format::Rtf), markdown);
  EXPECT_EQ(convert_document(odt, Format::Odt), markdown);
}

// A table cell holds one line: the items of a list in it keep their
// markers, so that they do not run together.
TEST(AcrossFormats, ListsInATableCellKeepTheirItemsApart) {
  const char* markdown = "| Fruit | Steps |\n| --- | --- |\n| Kinds: • apple • pear | 1. wash 2. cut • thin |\n";

  auto wp = [](const std::string& text, const std::string& num = "", int level = 0) {
    std::string props = num.empty() ? "" : "<w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
                                               "\"/><w:numId w:val=\"" + num + "\"/></w:numPr></w:pPr>";
    return "<w:p>" + props + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
  };
  auto wc = [](const std::string& paragraphs) { return "<w:tc>" + paragraphs + "</w:tc>"; };
  std::string numbering = std::string("<w:numbering ") + kWordNamespaces +
                          "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
                          "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
                          "</w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
                          "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\">"
                          "<w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
  std::string word = "<w:tbl><w:tr>" + wc(wp("Fruit")) + wc(wp("Steps")) + "</w:tr><w:tr>" +
                     wc(wp("Kinds:") + wp("apple", "1") + wp("pear", "1")) +
                     wc(wp("wash", "2") + wp("cut", "2") + wp("thin", "2", 1)) + "</w:tr></w:tbl>";
  EXPECT_EQ(convert_document(docx(word, "", {{"word/numbering.xml", numbering}}), Format::Docx), markdown) << "docx";

  auto tp = [](const std::string& text) { return "<text:p>" + text + "</text:p>"; };
  auto item = [&](const std::string& text) { return "<text:list-item>" + tp(text) + "</text:list-item>"; };
  auto tc = [](const std::string& content) { return "<table:table-cell>" + content + "</table:table-cell>"; };
  std::string table = "<table:table><table:table-row>" + tc(tp("Fruit")) + tc(tp("Steps")) + "</table:table-row><table:table-row>" +
                      tc(tp("Kinds:") + "<text:list text:style-name=\"Dots\">" + item("apple") + item("pear") + "</text:list>") +
                      tc("<text:list text:style-name=\"Steps\">" + item("wash") + "<text:list-item>" + tp("cut") +
                         "<text:list>" + item("thin") + "</text:list></text:list-item></text:list>") +
                      "</table:table-row></table:table>";
  std::string list_styles =
      "<text:list-style style:name=\"Dots\"><text:list-level-style-bullet text:level=\"1\"/></text:list-style>"
      "<text:list-style style:name=\"Steps\"><text:list-level-style-number text:level=\"1\"/>"
      "<text:list-level-style-bullet text:level=\"2\"/></text:list-style>";
  EXPECT_EQ(convert_document(odf("application/vnd.oasis.opendocument.text", odf_content("text", table, list_styles)),
                             Format::Odt),
            markdown)
      << "odt";

  std::string rtf =
      "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc23}\\listid1}{\\list{\\listlevel\\levelnfc0}"
      "{\\listlevel\\levelnfc23}\\listid2}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}"
      "{\\listoverride\\listid2\\ls2}}"
      "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Fruit\\cell Steps\\cell\\row"
      "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Kinds:\\par{\\listtext\\'95\\tab}\\pard\\intbl\\ls1 apple\\par"
      "{\\listtext\\'95\\tab}pear\\cell{\\listtext 1.\\tab}\\pard\\intbl\\ls2 wash\\par{\\listtext 2.\\tab}cut\\par"
      "\\pard\\intbl\\ls2\\ilvl1 thin\\cell\\row\\pard\\par}";
  EXPECT_EQ(convert_document(rtf, Format::Rtf), markdown) << "rtf";

  EXPECT_EQ(html_to_markdown("<table><tr><th>Fruit</th><th>Steps</th></tr><tr><td>Kinds:<ul><li>apple</li><li>pear</li></ul>"
                             "</td><td><ol><li>wash</li><li>cut<ul><li>thin</li></ul></li></ol></td></tr></table>"),
            markdown)
      << "html";
}

// A cross-reference to a bookmark (its text, its page or its number)
// leads where a link to the bookmark would: to the heading it stands for.
TEST(AcrossFormats, CrossReferencesLeadToTheHeadingOfTheirPlace) {
  const char* markdown = "# Intro\n\nSee [Intro](#intro) and [Figure 1](#results), page [2](#results).\n\n# Results\n\n"
                         "Figure 1: a chart\n";
  auto run = [](const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; };
  auto field = [&](const std::string& instr, const std::string& result) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " + instr +
           " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run(result) +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  };
  auto mark = [](const std::string& name, const std::string& inside) {
    return "<w:bookmarkStart w:id=\"1\" w:name=\"" + name + "\"/>" + inside + "<w:bookmarkEnd w:id=\"1\"/>";
  };
  const std::string heading = "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr>";
  std::string word = "<w:p>" + heading + mark("_Ref1", run("Intro")) + "</w:p><w:p>" + run("See ") +
                     field("REF _Ref1 \\h", "Intro") + run(" and ") +
                     "<w:fldSimple w:instr=\" REF _Ref2 \\h \">" + run("Figure 1") + "</w:fldSimple>" + run(", page ") +
                     field("PAGEREF _Ref2 \\h", "2") + run(".") + "</w:p><w:p>" + heading + run("Results") + "</w:p><w:p>" +
                     mark("_Ref2", run("Figure 1: a chart")) + "</w:p>";
  EXPECT_EQ(convert_document(docx(word), Format::Docx), markdown) << "docx";

  std::string text =
      "<text:h text:outline-level=\"1\"><text:bookmark-start text:name=\"_Ref1\"/>Intro<text:bookmark-end "
      "text:name=\"_Ref1\"/></text:h><text:p>See <text:bookmark-ref text:reference-format=\"text\" "
      "text:ref-name=\"_Ref1\">Intro</text:bookmark-ref> and <text:sequence-ref text:reference-format=\"category-and-value\" "
      "text:ref-name=\"refFigure0\">Figure 1</text:sequence-ref>, page <text:reference-ref text:reference-format=\"page\" "
      "text:ref-name=\"chart\">2</text:reference-ref>.</text:p><text:h text:outline-level=\"1\">Results</text:h>"
      "<text:p><text:reference-mark-start text:name=\"chart\"/>Figure <text:sequence text:ref-name=\"refFigure0\" "
      "text:name=\"Figure\">1</text:sequence>: a chart<text:reference-mark-end text:name=\"chart\"/></text:p>";
  EXPECT_EQ(convert_document(odf("application/vnd.oasis.opendocument.text", odf_content("text", text)), Format::Odt),
            markdown)
      << "odt";
}

}  // namespace
}  // namespace quillnest::convert
