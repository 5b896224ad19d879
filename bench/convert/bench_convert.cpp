// Office documents through the converter: Word documents of 20,000 and
// 200,000 paragraphs with tables, lists and CJK text, and an RTF document
// of 5 MB as Word writes one (headings, lists, tables, code, links, notes,
// CJK text in \uN escapes), against pandoc (to GFM), a workbook of 200,000 rows × 10 columns and a presentation of
// 1,000 slides against LibreOffice's own conversion (to CSV, and to HTML,
// its nearest to text for slides), a ZIP bomb that must fail fast, and a
// document that unpacks to as much as any may, the longest the converter
// can be kept busy. Every run is a process of its own, so that its peak
// memory is its own; against pandoc, ours and pandoc's runs alternate.
// Children keep the benchmark's processors: run it under taskset to pin
// both sides to the same ones.
//
// pandoc comes from bench/import/setup.sh, LibreOffice from scripts/setup.sh.
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_stats.hpp"
#include "child_run.hpp"
#include "convert/convert.hpp"
#include "convert/legacy/office_process.hpp"
#include "office_fixtures.hpp"

using namespace quillnest;
using namespace quillnest::bench;
namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 3;
constexpr double kGoalMs = 10'000;
constexpr double kGoalMb = 1024;
// Far past the 50x goal for our slowest input, and it keeps a run of the
// benchmark within minutes.
constexpr std::chrono::seconds kBaselineLimit{600};

struct Words {
  unsigned state = 2024;
  unsigned next() { return state = state * 1103515245 + 12345; }
  std::string text(int count) {
    static const char* kWords[] = {"季度", "收入", "the", "report", "增长", "区域", "客户", "and", "market", "数据",
                                   "analysis", "项目", "进度", "of", "团队"};
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i) out += ' ';
      out += kWords[(next() >> 16) % 15];
    }
    return out;
  }
};

std::string word_document(int paragraphs) {
  Words w;
  auto run = [](const std::string& text, const char* props = "") {
    return std::string("<w:r><w:rPr>") + props + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
  };
  std::string body;
  body.reserve(static_cast<size_t>(paragraphs) * 320);
  for (int i = 0; i < paragraphs; ++i) {
    if (i % 40 == 0) {
      body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + run(w.text(4)) + "</w:p>";
    } else if (i % 10 == 0) {
      body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" + run(w.text(8)) +
              "</w:p>";
    } else if (i % 100 == 55) {
      body += "<w:tbl><w:tblPr/><w:tblGrid/>";
      for (int r = 0; r < 5; ++r) {
        body += "<w:tr>";
        for (int c = 0; c < 4; ++c) body += "<w:tc><w:p>" + run(w.text(2)) + "</w:p></w:tc>";
        body += "</w:tr>";
      }
      body += "</w:tbl>";
    } else {
      body += "<w:p>" + run(w.text(12) + " ") + run(w.text(2), "<w:b/>") + run(" " + w.text(14)) + "</w:p>";
    }
  }
  std::string styles = std::string("<w:styles ") + convert::testing::kWordNamespaces +
                       "><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>"
                       "</w:styles>";
  std::string numbering = std::string("<w:numbering ") + convert::testing::kWordNamespaces +
                          "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
                          "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  return convert::testing::docx(body, "", {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
}

// An RTF document as Word writes it, of about `bytes`: a verbose head
// (fonts, styles, lists, theme data, latent styles), every run in a
// group of its own with its revision marks, CJK text as \uN with a
// one-byte fallback, and sections of headings, paragraphs, bullet and
// numbered lists, tables, code in Courier New, links and footnotes.
std::string rtf_document(size_t bytes) {
  Words w;
  const std::string run_head = "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2452563 ";
  auto run = [&](const std::string& text, const std::string& props = "") {
    return run_head + props + convert::testing::rtf_escaped(text) + "}";
  };
  auto cjk = [](unsigned seed, int count) {
    static const int kChars[] = {23395, 24230, 25253, 21578, 25910, 20837, 22686, 38271, 21306, 22495, 23458, 25143,
                                 39033, 30446, 36827, 24230, 22242, 38431, 20013, 25991};
    std::string out;
    for (int i = 0; i < count; ++i) out += "\\u" + std::to_string(kChars[(seed + i * 7) % 20]) + "\\'3f";
    return out;
  };
  const std::string para_props = "\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum"
                                 "\\faauto\\adjustright\\rin0\\lin0\\itap0 ";
  const std::string plain = "\\rtlch\\fcs1 \\af0\\afs22\\alang1025 \\ltrch\\fcs0 \\f37\\fs22\\lang1033\\langfe2052"
                            "\\cgrid\\langnp1033\\langfenp2052 ";
  std::string rtf =
      "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch13\\stshfloch37\\stshfhich37"
      "\\stshfbi0\\deflang1033\\deflangfe2052\\themelang1033\\themelangfe2052\\themelangcs0\r\n"
      "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}\r\n"
      "{\\f2\\fbidi \\fmodern\\fcharset0\\fprq1{\\*\\panose 02070309020205020404}Courier New;}\r\n"
      "{\\f3\\fbidi \\froman\\fcharset2\\fprq2{\\*\\panose 05050102010706020507}Symbol;}\r\n"
      "{\\f13\\fbidi \\fnil\\fcharset134\\fprq2{\\*\\panose 02010600030101010101}SimSun{\\*\\falt \\'cb\\'ce\\'cc\\'e5};}\r\n"
      "{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0502020204030204}Calibri;}}\r\n"
      "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red5\\green99\\blue193;}\r\n"
      "{\\*\\defchp \\f37\\fs22\\lang1033\\langfe2052 }{\\*\\defpap \\ql \\li0\\ri0\\sa160\\sl259\\slmult1 }\r\n"
      "{\\stylesheet{" + para_props + plain + "\\snext0 \\sqformat \\spriority0 Normal;}\r\n"
      "{\\s1\\ql \\li0\\ri0\\sb240\\keepn\\widctlpar\\outlinelevel0\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 "
      "\\af0\\afs32 \\ltrch\\fcs0 \\fs32\\cf19\\kerning2 \\sbasedon0 \\snext0 \\slink15 \\sqformat \\spriority9 heading 1;}\r\n"
      "{\\s2\\ql \\li0\\ri0\\sb40\\keepn\\widctlpar\\outlinelevel1\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 "
      "\\af0\\afs26 \\ltrch\\fcs0 \\fs26\\cf19 \\sbasedon0 \\snext0 \\slink16 \\sqformat \\spriority9 heading 2;}\r\n"
      "{\\*\\cs10 \\additive \\ssemihidden \\sunhideused \\spriority1 Default Paragraph Font;}\r\n"
      "{\\*\\ts11\\tsrowd\\trftsWidthB3\\trpaddl108\\trpaddr108 \\ssemihidden \\sunhideused Normal Table;}\r\n"
      "{\\s20\\ql \\li0\\ri0\\widctlpar\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af2\\afs20 \\ltrch\\fcs0 "
      "\\f2\\fs20 \\sbasedon0 \\snext20 HTML Preformatted;}\r\n"
      "{\\s34\\ql \\fi-360\\li720\\ri0\\widctlpar\\contextualspace \\sbasedon0 \\snext34 \\sqformat List Paragraph;}\r\n"
      "{\\*\\cs15 \\additive \\ul\\cf17 \\sbasedon10 \\sunhideused Hyperlink;}\r\n"
      "{\\*\\cs16 \\additive \\super \\sbasedon10 footnote reference;}}\r\n"
      "{\\*\\listtable{\\list\\listtemplateid-1\\listhybrid{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\leveljcn0"
      "\\levelfollow0\\levelstartat1\\levelspace0\\levelindent0{\\leveltext\\leveltemplateid67698689\\'01\\u-3913 ?;}"
      "{\\levelnumbers;}\\f3\\fbias0 \\fi-360\\li720\\lin720 }{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0"
      "\\levelfollow0\\levelstartat1\\lvltentative\\levelspace0\\levelindent0{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}"
      "\\fi-360\\li1440\\lin1440 }{\\listname ;}\\listid1}\r\n"
      "{\\list\\listtemplateid-2\\listhybrid{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0"
      "\\levelstartat1\\levelspace0\\levelindent0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720\\lin720 }"
      "{\\listname ;}\\listid2}}\r\n"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid2\\listoverridecount0\\ls2}}\r\n"
      "{\\*\\rsidtbl \\rsid2452563\\rsid4863917\\rsid6564315}{\\mmathPr\\mmathFont34\\mbrkBin0\\mbrkBinSub0"
      "\\msmallFrac0\\mdispDef1\\mlMargin0\\mrMargin0\\mdefJc1\\mwrapIndent1440\\mintLim0\\mnaryLim1}\r\n"
      "{\\info{\\title Bench report}{\\author bench}{\\operator bench}{\\creatim\\yr2024\\mo1\\dy2\\hr9\\min30}"
      "{\\version2}{\\edmins3}{\\nofpages40}{\\nofwords90000}{\\nofchars500000}}\r\n"
      "{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}\r\n"
      "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\\gutter0\\ltrsect\\deftab420"
      "\\ftnbj\\aenddoc\\trackmoves0\\trackformatting1\\donotembedsysfont1\\relyonvml0\\donotembedlingdata0\\r\n";
  std::string theme = "{\\*\\themedata ";
  for (int i = 0; i < 3000; ++i) theme += "504b030414000600080000002100e9de0fbfff0000001c020000130000005b436f6e74656e745f5479706573";
  rtf += theme + "}\r\n{\\*\\latentstyles\\lsdstimax376\\lsdlockeddef0\\lsdsemihiddendef0\\lsdunhideuseddef0";
  for (int i = 1; i <= 9; ++i) rtf += "\\lsdqformat1 \\lsdpriority9 \\lsdlocked0 heading " + std::to_string(i) + ";";
  rtf += "}\r\n\\sectd \\ltrsect\\linex0\\headery851\\footery992\\colsx425\\endnhere\\sectlinegrid312"
         "\\sectspecifyl\\sftnbj {\\header \\ltrpar \\pard\\plain \\ltrpar\\s22\\ql " +
         run("Bench report header") + "\\par }\r\n";
  rtf.reserve(bytes + (1 << 16));
  int note = 0;
  for (int section = 0; rtf.size() < bytes; ++section) {
    rtf += "\\pard\\plain \\ltrpar\\s1\\ql \\li0\\ri0\\sb240\\keepn\\widctlpar\\outlinelevel0\\itap0 "
           "\\rtlch\\fcs1 \\af0\\afs32 \\ltrch\\fcs0 \\fs32 " +
           run(w.text(3) + " ") + run(cjk(w.next(), 4), "\\f13\\hich\\af13\\dbch\\af13\\loch\\f13 ") + "\\par\r\n";
    for (int p = 0; p < 6; ++p) {
      rtf += "\\pard\\plain \\ltrpar" + para_props + plain + run(w.text(14) + " ") + run(w.text(2), "\\b ") +
             run(" " + w.text(6) + " ") + run(cjk(w.next(), 12), "\\f13\\hich\\af13\\dbch\\af13\\loch\\f13 ") +
             run(" " + w.text(8));
      if (p == 2)
        rtf += run(" ") + "{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid4863917  HYPERLINK \"https://example.com/" +
               std::to_string(section) + "\" }{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid4863917 {\\*\\datafield "
               "00d0c9ea79f9bace118c8200aa004ba90b02000000170000001400000068007400740070003a002f002f00}}}"
               "{\\fldrslt {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\cs15\\ul\\cf17\\insrsid4863917 " + convert::testing::rtf_escaped(w.text(3)) + "}}}";
      if (p == 4)
        rtf += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\cs16\\super\\insrsid6564315 \\chftn {\\footnote \\ltrpar "
               "\\pard\\plain \\ltrpar\\s17\\ql " + plain + "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\cs16\\super "
               "\\chftn }" + run(" Note " + std::to_string(++note) + " " + w.text(10)) + "}}";
      rtf += run(".") + "\\par\r\n";
    }
    for (int item = 0; item < 5; ++item) {
      int ls = section % 2 + 1;
      rtf += "{\\listtext\\pard\\plain\\ltrpar \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\f3\\insrsid2452563 "
             "\\loch\\af3\\dbch\\af13\\hich\\f3 \\'b7\\tab}\\pard\\plain \\ltrpar\\s34\\ql \\fi-360\\li720\\ri0"
             "\\widctlpar\\ls" + std::to_string(ls) + (item == 2 ? "\\ilvl1" : "") +
             "\\adjustright\\rin0\\lin720\\itap0\\contextualspace " + plain + run(w.text(6) + " ") +
             run(cjk(w.next(), 5)) + "\\par\r\n";
    }
    rtf += "\\pard\\plain \\ltrpar\\s20\\ql \\li0\\ri0\\widctlpar\\itap0 \\rtlch\\fcs1 \\af2\\afs20 "
           "\\ltrch\\fcs0 \\f2\\fs20 " + run("function f" + std::to_string(section) + "(a, b) \\{") + "\\par\r\n" +
           "\\pard\\plain \\ltrpar\\s20\\ql \\itap0 \\f2\\fs20 " + run("    if (a < b) return a * b;") + "\\par\r\n" +
           "\\pard\\plain \\ltrpar\\s20\\ql \\itap0 \\f2\\fs20 " + run("    return a + b; // " + w.text(3)) +
           "\\par\r\n\\pard\\plain \\ltrpar\\s20\\ql \\itap0 \\f2\\fs20 " + run("\\}") + "\\par\r\n";
    if (section % 3 == 0) {
      for (int r = 0; r < 6; ++r) {
        std::string row = "\\trowd \\irow" + std::to_string(r) + "\\irowband" + std::to_string(r) +
                          "\\ltrrow\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs\\brdrw10 "
                          "\\trbrdrb\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 \\trftsWidth1\\trftsWidthB3\\tblind0\\tblindtype3 ";
        for (int c = 1; c <= 4; ++c)
          row += "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 "
                 "\\clbrdrr\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth2074\\clshdrawnil \\cellx" +
                 std::to_string(c * 2074 - 108) + " ";
        rtf += row;
        for (int c = 0; c < 4; ++c)
          rtf += "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\widctlpar\\intbl\\wrapdefault\\aspalpha\\aspnum\\faauto"
                 "\\adjustright\\rin0\\lin0 " + plain + run(c == 1 ? cjk(w.next(), 3) : w.text(2)) + "\\cell ";
        rtf += "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\widctlpar\\intbl " + plain + "{" + row +
               "\\row }\r\n";
      }
    }
  }
  return rtf + "{\\*\\datastore 0105000002000000180000004d73786d6c322e534158584d4c5265616465722e362e30}}\r\n";
}

std::string workbook(int rows, int columns) {
  Words w;
  std::vector<std::string> shared;
  for (int i = 0; i < 1000; ++i) shared.push_back(w.text(2));
  std::string data;
  data.reserve(static_cast<size_t>(rows) * columns * 34);
  for (int r = 1; r <= rows; ++r) {
    data += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < columns; ++c) {
      std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r);
      if (c < 3) data += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(w.next() % 1000) + "</v></c>";
      else if (c == 3) data += "<c r=\"" + ref + "\" s=\"2\"><v>" + std::to_string(44000 + w.next() % 2000) + "</v></c>";
      else data += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string((w.next() % 10'000'000) / 100.0) + "</v></c>";
    }
    data += "</row>";
  }
  std::string styles = std::string("<styleSheet ") + convert::testing::kSheetNamespaces +
                       "><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"4\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
  return convert::testing::xlsx({{"数据", data}}, shared, styles);
}

std::string presentation(int slides) {
  Words w;
  auto shape = [](const std::string& ph, const std::string& paragraphs) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + ph +
           "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>" + paragraphs + "</p:txBody></p:sp>";
  };
  auto para = [](const std::string& text) { return "<a:p><a:r><a:rPr lang=\"zh-CN\"/><a:t>" + text + "</a:t></a:r></a:p>"; };
  std::vector<convert::testing::Slide> deck;
  for (int s = 0; s < slides; ++s) {
    std::string bullets;
    for (int b = 0; b < 5; ++b) bullets += para(w.text(8));
    deck.push_back({shape("<p:ph type=\"title\"/>", para(w.text(4))) + shape("<p:ph idx=\"1\"/>", bullets), "",
                    shape("<p:ph type=\"body\" idx=\"1\"/>", para(w.text(20)))});
  }
  return convert::testing::pptx(deck);
}

std::string zip_bomb() {
  std::string head = std::string("<w:document ") + convert::testing::kWordNamespaces + "><w:body>";
  return convert::testing::ZipWriter()
      .add_repeated("word/document.xml", head, "<w:p><w:r><w:t>a</w:t></w:r></w:p>", 60'000'000, "</w:body></w:document>")
      .finish();
}

// The most a document may unpack to, in paragraphs of the kind above: the
// longest any input may keep the converter busy before it converts or fails.
std::string at_the_cap() {
  Words w;
  std::string unit = "<w:p><w:r><w:t xml:space=\"preserve\">" + w.text(12) + " </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>" +
                     w.text(2) + "</w:t></w:r><w:r><w:t xml:space=\"preserve\"> " + w.text(14) + "</w:t></w:r></w:p>";
  std::string head = std::string("<w:document ") + convert::testing::kWordNamespaces + "><w:body>";
  std::uint64_t count = (convert::Limits{}.max_expanded_bytes - (1 << 20)) / unit.size();
  return convert::testing::ZipWriter()
      .add_repeated("word/document.xml", head, unit, count, "</w:body></w:document>")
      .finish();
}

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

int convert_file(const char* path) {
  // Read whole, once, as the import does.
  std::string bytes(fs::file_size(path), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::string name(path);
  auto format = convert::format_for_extension(name.substr(name.rfind('.') + 1));
  try {
    std::string markdown = convert::convert_document(bytes, *format);
    return markdown.empty() ? 1 : 0;
  } catch (const convert::ConvertError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

void line(const char* what, const char* who, const Run& r) {
  std::printf("%-12s %-12s %10.1f ms  cpu %10.1f ms  peak %7.1f MB%s\n", what, who, r.ms, r.cpu_ms, r.peak_mb,
              r.timed_out ? "  (TIMED OUT)" : r.ok ? "" : "  (failed)");
}

bool within_goal(const char* what, const Run& ours) {
  bool ok = ours.ms <= kGoalMs && ours.peak_mb <= kGoalMb;
  std::printf("%-12s within 10 s and 1 GiB: %s\n", what, ok ? "yes" : "NO");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--convert") == 0) return convert_file(argv[2]);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is taken

  fs::path dir = fs::temp_directory_path() / ("quillnest-bench-convert-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string self = fs::canonical("/proc/self/exe");

  struct Input {
    const char* name;
    std::string file;
    std::string (*make)();
  };
  std::vector<Input> inputs = {
      {"DOCX 20k", (dir / "doc20k.docx").string(), [] { return word_document(20'000); }},
      {"DOCX 200k", (dir / "doc200k.docx").string(), [] { return word_document(200'000); }},
      {"RTF 5 MB", (dir / "report.rtf").string(), [] { return rtf_document(5'000'000); }},
      {"XLSX 200kx10", (dir / "rows.xlsx").string(), [] { return workbook(200'000, 10); }},
      {"PPTX 1000", (dir / "deck.pptx").string(), [] { return presentation(1000); }},
      {"ZIP bomb", (dir / "bomb.docx").string(), zip_bomb},
      {"DOCX 512 MiB", (dir / "cap.docx").string(), at_the_cap},
  };
  // Made in a child of its own: what making them takes must not count in
  // this process's peak memory, which every later child inherits in its own.
  bool made = in_forked_child([&] {
    std::printf("inputs:");
    for (const Input& in : inputs) {
      std::string bytes = in.make();
      write_file(in.file, bytes);
      std::printf(" %s %.1f MB;", in.name, bytes.size() / 1e6);
    }
    std::printf("\n");
  });
  if (!made) return 1;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  sched_getaffinity(0, sizeof cpus, &cpus);
  std::printf("ours the median of %d runs, the others one run each; cpu is user + system time; %d processors "
              "(taskset pins them), load average %s\n",
              kRounds, CPU_COUNT(&cpus), load_average().c_str());

  bool goals = true;
  bool have_pandoc = have("pandoc");
  struct AgainstPandoc {
    const char* from;
    double faster;  // the goals: at least this many times faster,
    double memory;  // in at most this share of pandoc's peak memory
  };
  const AgainstPandoc against[] = {{"docx", 50, 0.1}, {"docx", 50, 0.1}, {"rtf", 20, 0.2}};
  for (size_t i = 0; i < 3; ++i) {
    const Input& in = inputs[i];
    // Ours and pandoc's in turn, so that both meet the same load.
    std::vector<Run> runs;
    Run pandoc;
    for (int round = 0; round < kRounds; ++round) {
      runs.push_back(run_child({self, "--convert", in.file}));
      // Stopped at its limit, pandoc's figures are bounds: it would have taken longer.
      if (round == kRounds / 2 && have_pandoc)
        pandoc = run_child({"pandoc", "-f", against[i].from, "-t", "gfm", "-o", (dir / "pandoc.md").string(), in.file},
                           kBaselineLimit);
    }
    Run ours = median_of(std::move(runs));
    line(in.name, "ours", ours);
    goals = within_goal(in.name, ours) && ours.ok && goals;
    if (!have_pandoc) {
      std::printf("%-12s pandoc       not installed (bash bench/import/setup.sh)\n", in.name);
      continue;
    }
    line(in.name, "pandoc", pandoc);
    const char* bound = pandoc.timed_out ? "at least " : "";
    std::printf("%-12s pandoc / ours = %s%.0fx faster (goal: at least %.0fx), ours / pandoc peak = %.3f%s "
                "(goal: at most %.1f); load %s\n",
                in.name, bound, pandoc.ms / ours.ms, against[i].faster, ours.peak_mb / pandoc.peak_mb,
                pandoc.timed_out ? " or less" : "", against[i].memory, load_average().c_str());
  }

  std::optional<std::string> office = convert::find_office_program();
  std::string profile = "-env:UserInstallation=file://" + (dir / "office-profile").string();
  // A warm profile: its first start sets it up and asks for a restart.
  for (int i = 0; office && i < 2; ++i) run_child({*office, profile, "--headless", "--norestore", "--terminate_after_init"});
  const char* targets[] = {"csv:Text - txt - csv (StarCalc):44,34,76", "html"};
  for (size_t i = 3; i < 5; ++i) {
    const Input& in = inputs[i];
    Run ours = median_run({self, "--convert", in.file}, kRounds);
    line(in.name, "ours", ours);
    goals = within_goal(in.name, ours) && ours.ok && goals;
    if (!office) {
      std::printf("%-12s LibreOffice  not installed (bash scripts/setup.sh)\n", in.name);
      continue;
    }
    Run lo = run_child({*office, profile, "--headless", "--norestore", "--convert-to", targets[i - 3], "--outdir",
                        (dir / "office").string(), in.file},
                       kBaselineLimit);
    line(in.name, "LibreOffice", lo);
    std::printf("%-12s LibreOffice / ours = %s%.1fx faster, ours / LibreOffice peak = %.3f%s\n", in.name,
                lo.timed_out ? "at least " : "", lo.ms / ours.ms, ours.peak_mb / lo.peak_mb, lo.timed_out ? " or less" : "");
  }

  Run bomb = median_run({self, "--convert", inputs[5].file}, kRounds);
  line(inputs[5].name, "ours", bomb);
  std::printf("%-12s fails as it should: %s\n", inputs[5].name, bomb.ok ? "NO" : "yes");
  goals = within_goal(inputs[5].name, bomb) && !bomb.ok && goals;
  // Converting or failing at the cap are both right; taking too long is not.
  Run cap = median_run({self, "--convert", inputs[6].file}, kRounds);
  line(inputs[6].name, "ours", cap);
  goals = within_goal(inputs[6].name, cap) && !cap.timed_out && goals;

  fs::remove_all(dir);
  return goals ? 0 : 1;
}
