// RTF documents: golden conversions of documents written here the way
// Word, WordPad and LibreOffice write them.
#include <gtest/gtest.h>

#include "convert/convert.hpp"

namespace quillnest::convert {
namespace {

// Fonts of four code pages, two of them monospace; styles of headings,
// code and quotes, one table style that is no paragraph style; a bullet
// list with a numbered second level and a numbered list from 3.
const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
    "{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
    "{\\f1\\fmodern\\fcharset0\\fprq1 Courier New;}"
    "{\\f2\\fnil\\fcharset134\\fprq2 SimSun{\\*\\falt \\'cb\\'ce\\'cc\\'e5};}"
    "{\\f3\\fmodern\\fcharset128\\fprq1 MS Mincho;}"
    "{\\f4\\fswiss\\fcharset204 Arial Cyr;}"
    "{\\f5\\fmodern Consolas;}}\r\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
    "{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\f0\\fs24 \\snext0 Normal;}"
    "{\\s1\\ql\\outlinelevel0\\b\\f0\\fs32 \\sbasedon0 \\snext0 heading 1;}"
    "{\\s2\\ql\\b\\f0\\fs28 \\sbasedon0 \\snext0 heading 2;}"
    "{\\s3\\ql \\sbasedon1 \\snext0 Chapter;}"
    "{\\s4\\ql Level three\\outlinelevel2;}"
    "{\\s5\\ql\\f1\\fs20 \\sbasedon0 \\snext5 HTML Preformatted;}"
    "{\\s6\\ql\\li720 \\sbasedon0 Quote;}"
    "{\\s7\\ql\\fs52 \\sbasedon0 Title;}"
    "{\\*\\cs10 \\additive Default Paragraph Font;}"
    "{\\*\\cs11 \\additive \\sbasedon10 HTML Code;}"
    "{\\*\\ts12\\tsrowd\\trftsWidthB3 Normal Table;}}\r\n"
    "{\\*\\listtable{\\list\\listtemplateid1\\listhybrid"
    "{\\listlevel\\levelnfc23\\levelnfcn23\\levelstartat1{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f6}"
    "{\\listlevel\\levelnfc0\\levelnfcn0\\levelstartat1{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}"
    "{\\listname ;}\\listid100}"
    "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
    "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}}\\listid200}"
    "{\\list\\listtemplateid3{\\listlevel\\levelnfc255\\levelstartat1{\\leveltext\\'00;}}\\listid300}}\r\n"
    "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid200\\listoverridecount0\\ls2}{\\listoverride\\listid300\\listoverridecount0\\ls3}}\r\n"
    "{\\*\\generator Riched20 10.0.19041}{\\info{\\title The title}{\\author Someone}}\r\n"
    "\\viewkind4\\uc1\\pard\\plain\\f0\\fs24 ";

std::string convert(const std::string& body) { return convert_document(kHead + body + "}", Format::Rtf); }

std::string error_of(const std::string& bytes, const Limits& limits = Limits{}) {
  try {
    convert_document(bytes, Format::Rtf, limits);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "no error";
}

struct Case {
  const char* rtf;
  const char* markdown;
};

void expect_cases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(convert(c.rtf), c.markdown) << c.rtf;
}

TEST(Rtf, CharacterFormattingAndEscaping) {
  expect_cases({
      {"Plain {\\b bold}{\\b\\i  both} {\\strike gone} {\\striked1 twice}\\b0  {\\b on\\b0  off}\\par",
       "Plain **bold *both*** ~~gone twice~~ **on** off\n"},
      {"{\\b\\i x\\plain  y}\\par", "***x*** y\n"},
      {"See {\\f1 x < y} and {\\cs11 z} and {\\f5 w}.\\par", "See `x < y` and `z` and `w`.\n"},
      {"{\\v hidden}{\\deleted gone}shown\\par", "shown\n"},
      {"<script>alert(1)</script> *no* $x$ &amp; [x](y) \\\\ \\{ \\}\\par",
       "\\<script\\>alert(1)\\</script\\> \\*no\\* \\$x\\$ \\&amp; \\[x\\](y) \\\\ { }\n"},
      {"1. not a list\\par # not a heading\\par", "1\\. not a list\n\n\\# not a heading\n"},
      {"a\\~b\\_c\\-d\\tab e\\emdash f\\endash g\\bullet  \\lquote q\\rquote  \\ldblquote qq\\rdblquote\\par",
       "a\xC2\xA0" "b-cd e\xE2\x80\x94" "f\xE2\x80\x93g\xE2\x80\xA2 \xE2\x80\x98q\xE2\x80\x99 \xE2\x80\x9Cqq\xE2\x80\x9D\n"},
      {"one\\line two\\par\r\nthree\\\r\nfour\\par", "one\\\ntwo\n\nthree\n\nfour\n"},
      // Line ends in the file are no text; a control word's one space is its own.
      {"spl\r\nit wo\nrd\\b  x\\b0\\par", "split word **x**\n"},
  });
}

TEST(Rtf, UnicodeEscapesAndCodePages) {
  expect_cases({
      // \uN with its fallback of \ucN bytes, escaped or not, skipped.
      {"\\u20013\\'3f\\u25991?\\par", "中文\n"},
      {"{\\uc2\\u20013\\'d6\\'d0\\u25991\\'ce\\'c4}\\u8212?\\par", "中文—\n"},
      {"{\\uc0\\u20013 x}\\par", "中x\n"},
      {"\\u-10179?\\u-8701?\\par", "😃\n"},
      {"{\\uc1\\u8220\\ldblquote}\\par", "“\n"},
      // Bytes in the code page of their font's character set.
      {"caf\\'e9 \\'93ok\\'94\\par", "café “ok”\n"},
      {"{\\f2 \\'d6\\'d0\\'ce\\'c4}{\\f3 \\'93\\'fa\\'96\\'7b}{\\f4 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}\\par",
       "中文日本Привет\n"},
      // A double-byte character's second byte may be plain text.
      {"{\\f3 \\'83A\\'83}T\\par", "ア\xEF\xBF\xBDT\n"},
      // The Unicode alternative of \upr, not the other.
      {"{\\upr{\\f0 ansi text}{\\*\\ud{\\f0 \\u20013?}}}\\par", "中\n"},
      // Binary data, braces and all, is skipped.
      {"a{\\*\\blob\\bin6 {}\\\\}{}b\\par", "ab\n"},
  });
  // The document's own code page, for text in no font of another.
  EXPECT_EQ(convert_document("{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4\\par}", Format::Rtf), "中文\n");
  EXPECT_EQ(convert_document("{\\rtf1\\mac caf\\'8e\\par}", Format::Rtf), "café\n");
  EXPECT_EQ(convert_document("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset1 Arial;}}\\f0 \\'c4\\'e0\\par}",
                             Format::Rtf),
            "Да\n");
}

TEST(Rtf, HeadingsFromTheStylesheetAndOutlineLevels) {
  EXPECT_EQ(convert("\\pard\\s7 The report\\par"
                    "\\pard\\s1\\outlinelevel0 Intro #\\par"
                    "\\pard\\s2 Second\\par"
                    "\\pard\\s3 Based on\\par"
                    "\\pard\\s4 Third\\par"
                    "\\pard\\outlinelevel1 Direct\\par"
                    "\\pard\\s1\\outlinelevel9 Body\\par"
                    "\\pard\\s99 Unknown style\\par"
                    "\\pard\\s1\\par"),
            "# The report\n\n# Intro \\#\n\n## Second\n\n# Based on\n\n### Third\n\n## Direct\n\nBody\n\nUnknown style\n");
}

TEST(Rtf, ListsFromTheListTablesAndOlderNumbering) {
  auto item = [](int ls, int level, const std::string& text) {
    return "{\\listtext\\pard\\plain\\f0 \\'b7\\tab}\\pard\\ls" + std::to_string(ls) + "\\ilvl" +
           std::to_string(level) + " " + text + "\\par";
  };
  EXPECT_EQ(convert(item(1, 0, "apple") + item(1, 1, "first") + item(1, 1, "second") + item(1, 0, "pear") +
                    "\\pard between\\par" + item(2, 0, "three") + item(2, 1, "a") + item(2, 0, "four") +
                    item(2, 1, "a again") + item(3, 0, "no marker") + item(9, 0, "unknown list") +
                    "\\pard\\ls1\\ilvl0\\par"),
            "- apple\n  1. first\n  2. second\n- pear\n\n"
            "between\n\n"
            "3. three\n   1. a\n4. four\n   1. a again\n\n"
            "no marker\n\n"
            "- unknown list\n");
  // WordPad's: \pn in each paragraph's group, the marker's text in \pntext.
  EXPECT_EQ(convert("{\\pntext\\f6\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf6\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 dot\\par"
                    "{\\pntext\\f6\\'B7\\tab}dot again\\par"
                    "\\pard plain\\par"
                    "{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}one\\par"
                    "{\\pntext\\f0 2.\\tab}two\\par"
                    "\\pard{\\*\\pn\\pnlvl1\\pndec}Outline numbering\\par"),
            "- dot\n- dot again\n\nplain\n\n1. one\n2. two\n3. Outline numbering\n");
}

// Word 6's numbering: levels of a multilevel list (\pnlvlN, also those
// of numbered headings), empty items, paragraphs that continue an item.
TEST(Rtf, OlderNumberingKeepsItsNumbersAndLevels) {
  auto item = [](const std::string& pn, const std::string& text) {
    return "{\\pntext\\f0 #\\tab}\\pard\\fi-360\\li720{\\*\\pn" + pn + "{\\pntxta .}}" + text + "\\par";
  };
  EXPECT_EQ(convert(item("\\pnlvl1\\pndec\\pnstart1", "First") + item("\\pnlvl2\\pnlcltr\\pnstart1", "Sub one") +
                    item("\\pnlvl2\\pnlcltr\\pnstart1", "Sub two") + item("\\pnlvl1\\pndec\\pnstart1", "Second") +
                    item("\\pnlvl1\\pndec\\pnstart1", "") + item("\\pnlvl1\\pndec\\pnstart1", "Third") +
                    "\\pard{\\*\\pn\\pnlvlcont}continues the third\\par" + item("\\pnlvlbody\\pndec\\pnstart1", "Fourth") +
                    "\\pard plain\\par" + item("\\pnlvlbody\\pndec\\pnstart5", "Five again") +
                    "\\pard\\s1{\\*\\pn\\pnlvl1\\pndec}Numbered heading\\par"),
            "1. First\n   1. Sub one\n   2. Sub two\n2. Second\n3. Third\n\ncontinues the third\n\n4. Fourth\n\n"
            "plain\n\n5. Five again\n\n# Numbered heading\n");
}

TEST(Rtf, CodeBlocksAndQuotes) {
  // A code style, and paragraphs all in a monospace font: one fence with
  // the lines' indentation, empty paragraphs its blank lines.
  EXPECT_EQ(convert("\\pard\\s5\\f1 int main() \\{\\par"
                    "\\pard\\s5\\f1     return 0;\\line \\}\\par"
                    "\\pard\\plain before\\par"
                    "\\pard\\plain\\f1 def f(x):\\par"
                    "\\pard\\plain\\f1     if x:\\par"
                    "\\pard\\plain\\f1\\tab return *x*\\par"
                    "\\pard\\plain\\f1\\par"
                    "\\pard\\plain{\\f1   }{\\f1\\b f(1)}\\par"
                    "\\pard\\plain\\f1\\par"
                    "\\pard\\plain Call {\\f1 f(2)} inline.\\par"
                    "\\pard\\s6 Quoted *text*\\par\\pard\\s6 second\\par"
                    "\\pard\\plain after\\par"),
            "```\nint main() {\n    return 0;\n}\n```\n\nbefore\n\n"
            "```\ndef f(x):\n    if x:\n\treturn *x*\n\n  f(1)\n```\n\n"
            "Call `f(2)` inline.\n\n"
            "> Quoted \\*text\\*\n>\n> second\n\nafter\n");
}

TEST(Rtf, TablesFromCellsAndRows) {
  const std::string row_start = "\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl ";
  EXPECT_EQ(convert(row_start + "Name\\cell \\u20540?\\cell Note\\cell\\row " + row_start +
                    "a|b\\cell {\\b wide}\\cell\\cell\\row " + row_start +
                    "two\\par paragraphs\\cell\\cell "
                    "\\pard\\intbl\\itap2 in\\nestcell ner\\nestcell{\\*\\nesttableprops\\trowd\\cellx100\\nestrow}"
                    "\\pard\\intbl\\itap1\\cell\\row "
                    "\\pard after the table\\par" +
                    // An empty paragraph of the table after its last row is no row.
                    row_start + "last\\cell\\row\\pard\\intbl\\par}"),
            "| Name | 值 | Note |\n| --- | --- | --- |\n| a\\|b | **wide** |  |\n| two paragraphs |  |  |\n\n"
            "| in | ner |\n| --- | --- |\n\nafter the table\n\n"
            "| last |\n| --- |\n");
}

// Tables in cells, as Word writes them: each nested row's properties in a
// group of their own that ends the row, then the text for readers without
// nested tables. Markdown has no table in a cell: a nested table follows
// the table it stood in, the cell keeps its own text.
TEST(Rtf, NestedTablesFollowTheirTable) {
  const std::string row = "\\trowd\\trgaph108\\cellx3000\\cellx6000";
  const std::string nested_row = "{\\*\\nesttableprops\\trowd\\trgaph108\\cellx1000\\cellx2000\\nestrow}";
  EXPECT_EQ(convert(row + "\\pard\\intbl Outer one\\cell\\pard\\intbl Before inner\\par"
                    "\\pard\\intbl\\itap2 in a\\nestcell in {\\b b}\\nestcell" + nested_row +
                    "\\pard\\intbl\\itap2 in c\\nestcell in d\\nestcell" + nested_row +
                    "{\\nonesttables\\par in a\\tab in b\\par in c\\tab in d\\par}"
                    "\\pard\\intbl\\itap1 after inner\\cell" + row + "\\row " + row +
                    "\\pard\\intbl second row\\cell\\pard\\intbl\\itap2 deep\\nestcell"
                    "\\pard\\intbl\\itap3 deeper\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}"
                    "\\pard\\intbl\\itap2\\nestcell" + nested_row + "\\pard\\intbl\\itap1\\cell" + row + "\\row "
                    "\\pard After.\\par"),
            "| Outer one | Before inner after inner |\n| --- | --- |\n| second row |  |\n\n"
            "| in a | in **b** |\n| --- | --- |\n| in c | in d |\n\n"
            "| deep |  |\n| --- | --- |\n\n"
            "| deeper |\n| --- |\n\n"
            "After.\n");
}

TEST(Rtf, FootnotesAtTheEnd) {
  EXPECT_EQ(convert("Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} First note.\\par More of it.}"
                    " and{\\super\\chftn{\\*\\footnote\\ftnalt\\pard\\plain\\chftn An endnote.}}.\\par"
                    "\\trowd\\cellx3000\\pard\\intbl In a cell{\\footnote\\pard In the cell's note.}\\cell\\row"
                    "\\pard After{\\footnote}.\\par"),
            "Text[^1] and[^2].\n\n| In a cell[^3] |\n| --- |\n\nAfter[^4].\n\n"
            "[^1]: First note.\n\n    More of it.\n\n[^2]: An endnote.\n\n[^3]: In the cell's note.\n");
}

TEST(Rtf, LinksFromHyperlinkFields) {
  EXPECT_EQ(convert("See {\\field{\\*\\fldinst{ HYPERLINK \"https://example.com/a b\" \\\\o \"tip\" }}"
                    "{\\fldrslt{\\ul\\b the site}}}, "
                    "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc1\"}{\\fldrslt a bookmark}}, "
                    "{\\field{\\*\\fldinst HYPERLINK javascript:alert(1)}{\\fldrslt a script}}, "
                    "{\\field\\flddirty{\\*\\fldinst HYPERLINK \"https://bare.example/\"}{\\fldrslt }} and page "
                    "{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}.\\par"
                    "{\\field{\\*\\fldinst HYPERLINK \"https://x.example/\"}{\\fldrslt across\\par paragraphs}}\\par"),
            "See [**the site**](https://example.com/a%20b), a bookmark, a script, "
            "[https://bare.example/](https://bare.example/) and page 7.\n\n"
            "[across](https://x.example/)\n\nparagraphs\n");
}

TEST(Rtf, DestinationsThatHoldNoTextOfTheDocument) {
  EXPECT_EQ(convert("{\\header\\pard Page header\\par}{\\footerr\\pard Page footer\\par}"
                    "{\\*\\bkmkstart intro}{\\*\\bkmkend intro}{\\*\\unknownthing whatever {\\b nested}}"
                    "{\\*\\annotation{\\*\\atnid A}Comment}Kept"
                    "{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzDescription}{\\sv A red circle}}"
                    "{\\sp{\\sn shapeType}{\\sv 75}}}\\pngblip 89504e470d0a1a0a}}"
                    "{\\nonshppict{\\pict\\wmetafile8 0100090000}}"
                    "{\\pict\\jpegblip ffd8ffe0}"
                    "{\\object\\objemb{\\*\\objclass Excel.Sheet.8}{\\*\\objdata 0105000002}{\\result{ object result}}}"
                    " text\\par"
                    // A destination's word elsewhere than at its group's start is no destination.
                    "{\\b keep \\info this}\\par"),
            "KeptA red circle object result text\n\n**keep this**\n");
}

TEST(Rtf, PicturesGoWithTheMarkdown) {
  // Word's picture with its alternative text and the fallback for older
  // readers, which is skipped; a picture of binary data; one of a type no
  // note shows.
  Conversion c = convert_with_pictures(
      kHead +
          "A {\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzDescription}{\\sv A *dot*}}}\\pngblip\\picw10 89504e47\r\n"
          "0d0a1a0a0000}}{\\nonshppict{\\pict\\wmetafile8 0100}}, "
          "{\\pict\\jpegblip\\bin4 \xFF\xD8\xFF}} and {\\pict\\wmetafile8 01000900}.\\par"
          "{\\v {\\pict\\pngblip 89504e47}}\\'00\\par}",
      Format::Rtf);
  ASSERT_EQ(c.pictures.size(), 2u);
  EXPECT_EQ(c.pictures[0].bytes, std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  EXPECT_EQ(c.pictures[0].alt, "A \\*dot\\*");
  EXPECT_EQ(c.pictures[1].bytes, "\xFF\xD8\xFF}");
  EXPECT_EQ(c.pictures[1].extension, "jpg");
  EXPECT_EQ(c.left_out, 1u);
  EXPECT_EQ(place_pictures(c, {"images/a.png", "images/b.jpg"}),
            "A ![A \\*dot\\*](images/a.png), ![](images/b.jpg) and .\n\n（1 张图片未能保存）\n");
}

TEST(Rtf, BrokenAndHostileDocuments) {
  EXPECT_EQ(error_of("plain text"), "malformed document (RTF): not an RTF file");
  EXPECT_EQ(error_of(""), "malformed document (RTF): not an RTF file");
  // Cut short: what was read is kept. Text after the document's end is not.
  EXPECT_EQ(convert_document("\xEF\xBB\xBF\r\n{\\rtf1 {\\b cut {\\i short", Format::Rtf), "**cut *short***\n");
  EXPECT_EQ(convert_document("{\\rtf1 done\\par} trailing {\\b junk}", Format::Rtf), "done\n");
  EXPECT_EQ(convert_document("{\\rtf1 a}}}b\\'zz\\'", Format::Rtf), "a\n");
  EXPECT_EQ(convert_document("{\\rtf1 \\bin999999999", Format::Rtf), "");
  EXPECT_EQ(convert_document("{\\rtf1 \\u99999999999? \\uc-5\\u65 B\\par}", Format::Rtf), "\xEF\xBF\xBD AB\n");

  std::string deep = "{\\rtf1 ";
  for (int i = 0; i < 10'000; ++i) deep += "{\\b ";
  EXPECT_EQ(error_of(deep + "x"), "resource limit exceeded (nesting depth): 257, at most 256");

  // The time limit holds during the reading, not only after it.
  std::string big = kHead;
  while (big.size() < (8u << 20)) big += "\\pard\\s1 Heading\\par\\pard Some {\\b text} and \\u20013\\'3f more.\\par";
  Limits hurried;
  hurried.time_budget = std::chrono::milliseconds(1);
  EXPECT_EQ(error_of(big + "}", hurried).substr(0, 31), "resource limit exceeded (time):");
  Limits few;
  few.max_items = 100;
  EXPECT_EQ(error_of(big + "}", few), "resource limit exceeded (items): 101, at most 100");
}

}  // namespace
}  // namespace quillnest::convert
