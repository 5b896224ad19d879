#include "sample_documents.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "convert/convert_error.hpp"
#include "convert/legacy/office_process.hpp"
#include "office_fixtures.hpp"
#include "pdf_maker.hpp"
#include "xlsb_writer.hpp"

namespace quillnest::convert::testing {

namespace {

std::string docx_sample() {
  auto p = [](const std::string& props, const std::string& runs) {
    return "<w:p><w:pPr>" + props + "</w:pPr>" + runs + "</w:p>";
  };
  auto r = [](const std::string& text, const std::string& props = "") {
    return "<w:r><w:rPr>" + props + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
  };
  auto item = [&](const std::string& text) {
    return p("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>", r(text));
  };
  auto cell = [&](const std::string& text) { return "<w:tc>" + p("", r(text)) + "</w:tc>"; };
  std::string body = p("<w:pStyle w:val=\"Heading1\"/>", r("季度报告")) + p("", r("收入增长 ") + r("12%", "<w:b/>") + r("，详见下表。")) +
                     item("华东") + item("华南") +
                     "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
                     "<w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" + cell("区域") + cell("收入") + "</w:tr><w:tr>" +
                     cell("华东") + cell("120") + "</w:tr><w:tr>" + cell("华南") + cell("98") + "</w:tr></w:tbl><w:p/>";
  std::string styles = std::string("<w:styles ") + kWordNamespaces +
                       "><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                       "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style></w:styles>";
  std::string numbering = std::string("<w:numbering ") + kWordNamespaces +
                          "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
                          "<w:lvlText w:val=\"•\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/>"
                          "</w:num></w:numbering>";
  return docx(body, "", {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
}

std::string pptx_sample() {
  auto shape = [](const std::string& ph, const std::string& paragraphs) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + ph +
           "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>" + paragraphs + "</p:txBody></p:sp>";
  };
  auto para = [](const std::string& text, const std::string& props = "") {
    return "<a:p>" + props + "<a:r><a:rPr lang=\"zh-CN\"/><a:t>" + text + "</a:t></a:r></a:p>";
  };
  const std::string bullet = "<a:pPr marL=\"342900\" indent=\"-342900\"><a:buChar char=\"•\"/></a:pPr>";
  return pptx({{shape("<p:ph type=\"title\"/>", para("季度报告")) +
                    shape("<p:ph idx=\"1\"/>", para("华东", bullet) + para("华南", bullet)),
                "", ""}});
}

std::string xlsx_sample() {
  return xlsx({{"收入",
                "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>区域</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>收入</t>"
                "</is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>华东</t></is></c><c r=\"B2\"><v>120</v></c></row>"
                "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>华南</t></is></c><c r=\"B3\"><v>98</v></c></row>"}});
}

std::string odt_sample() {
  return odf("application/vnd.oasis.opendocument.text",
             odf_content("text",
                         "<text:h text:outline-level=\"1\">季度报告</text:h><text:p>收入增长 "
                         "<text:span text:style-name=\"B\">12%</text:span>，详见下表。</text:p>"
                         "<text:list><text:list-item><text:p>华东</text:p></text:list-item><text:list-item><text:p>华南"
                         "</text:p></text:list-item></text:list><table:table><table:table-row><table:table-cell><text:p>区域"
                         "</text:p></table:table-cell><table:table-cell><text:p>收入</text:p></table:table-cell></table:table-row>"
                         "<table:table-row><table:table-cell><text:p>华东</text:p></table:table-cell><table:table-cell><text:p>"
                         "120</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell><text:p>华南"
                         "</text:p></table:table-cell><table:table-cell><text:p>98</text:p></table:table-cell></table:table-row>"
                         "</table:table>",
                         "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/>"
                         "</style:style>"));
}

std::string ods_sample() {
  auto cell = [](const std::string& t) { return "<table:table-cell><text:p>" + t + "</text:p></table:table-cell>"; };
  return odf("application/vnd.oasis.opendocument.spreadsheet",
             odf_content("spreadsheet", "<table:table table:name=\"收入\"><table:table-row>" + cell("区域") + cell("收入") +
                                            "</table:table-row><table:table-row>" + cell("华东") + cell("120") +
                                            "</table:table-row><table:table-row>" + cell("华南") + cell("98") +
                                            "</table:table-row></table:table>"));
}

std::string odp_sample() {
  return odf("application/vnd.oasis.opendocument.presentation",
             odf_content("presentation",
                         "<draw:page draw:name=\"p1\"><draw:frame presentation:class=\"title\"><draw:text-box><text:p>季度报告"
                         "</text:p></draw:text-box></draw:frame><draw:frame presentation:class=\"outline\"><draw:text-box>"
                         "<text:list><text:list-item><text:p>华东</text:p></text:list-item><text:list-item><text:p>华南</text:p>"
                         "</text:list-item></text:list></draw:text-box></draw:frame></draw:page>"));
}

std::string epub_sample() {
  return epub({{"c1", "report.xhtml", "application/xhtml+xml",
                xhtml("季度报告", "<h1>季度报告</h1><p>收入增长 <b>12%</b>，详见下表。</p><ul><li>华东</li><li>华南</li></ul>"
                                 "<table><tr><th>区域</th><th>收入</th></tr><tr><td>华东</td><td>120</td></tr><tr><td>华南</td>"
                                 "<td>98</td></tr></table>")}});
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

const char* const kSampleReport = "# 季度报告\n\n收入增长 **12%**，详见下表。\n\n- 华东\n- 华南\n\n"
                                  "| 区域 | 收入 |\n| --- | --- |\n| 华东 | 120 |\n| 华南 | 98 |\n";
const char* const kSampleSlides = "## 季度报告\n\n- 华东\n- 华南\n";
const char* const kFormulaNote =
    "# 公式\n\n质能方程 $E=mc^{2}$ 成立，积分：\n\n$$\\int_{0}^{1}x^{2}dx=\\frac{1}{3}$$\n";
const char* const kSampleSheet = "## 收入\n\n| 区域 | 收入 |\n| --- | --- |\n| 华东 | 120 |\n| 华南 | 98 |\n";

std::string formula_document() {
  auto r = [](const std::string& text) { return "<m:r><m:t>" + text + "</m:t></m:r>"; };
  auto m = [](const std::string& name, const std::string& inner) { return "<m:" + name + ">" + inner + "</m:" + name + ">"; };
  auto w = [](const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; };
  std::string energy = m("oMath", r("E=m") + m("sSup", m("e", r("c")) + m("sup", r("2"))));
  std::string integral =
      m("oMathPara",
        m("oMath", m("nary", m("naryPr", "<m:limLoc m:val=\"subSup\"/>") + m("sub", r("0")) + m("sup", r("1")) +
                                 m("e", m("sSup", m("e", r("x")) + m("sup", r("2"))) + r("dx"))) +
                       r("=") + m("f", m("num", r("1")) + m("den", r("3")))));
  std::string styles = std::string("<w:styles ") + kWordNamespaces +
                       "><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                       "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style></w:styles>";
  return docx("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + w("公式") + "</w:p><w:p>" + w("质能方程 ") + energy +
                  w(" 成立，积分：") + "</w:p><w:p>" + integral + "</w:p>",
              "", {{"word/styles.xml", styles}});
}

std::string sample_document(Format format) {
  switch (format) {
    case Format::Docx: case Format::Docm: return docx_sample();
    case Format::Pptx: case Format::Pptm: case Format::Ppsx: case Format::Ppsm: return pptx_sample();
    case Format::Xlsx: case Format::Xlsm: return xlsx_sample();
    case Format::Odt: return odt_sample();
    case Format::Ods: return ods_sample();
    case Format::Odp: return odp_sample();
    case Format::Epub: return epub_sample();
    case Format::Csv: return "区域,收入\n华东,120\n华南,98\n";
    case Format::Pdf: return make_pdf({{{"Quarterly report", "", "Revenue grew 12%."}}});
    case Format::Xlsb: return xlsb("收入", {{"区域", "收入"}, {"华东", 120.0}, {"华南", 98.0}});
    default: throw std::invalid_argument("LibreOffice writes this sample");
  }
}

void write_samples(const std::string& folder) {
  std::filesystem::path dir(folder);
  std::filesystem::create_directories(dir);
  for (Format f : all_formats()) {
    if (f == Format::Doc || f == Format::Rtf || f == Format::Ppt || f == Format::Pps || f == Format::Pot ||
        f == Format::Xls)
      continue;
    write(dir / ("sample." + std::string(format_extension(f))), sample_document(f));
  }
  write(dir / "formula.docx", formula_document());
  // PowerPoint's show and template files are its presentation format
  // under other names; LibreOffice writes the presentation once.
  struct Written {
    Format from;
    OfficeConversion conversion;
    std::vector<std::string> names;
  };
  const Written legacy[] = {
      {Format::Docx, {"docx", "MS Word 2007 XML", "doc", "MS Word 97"}, {"sample.doc"}},
      {Format::Docx, {"docx", "MS Word 2007 XML", "rtf", "Rich Text Format"}, {"sample.rtf"}},
      {Format::Pptx, {"pptx", "Impress MS PowerPoint 2007 XML", "ppt", "MS PowerPoint 97"},
       {"sample.ppt", "sample.pps", "sample.pot"}},
      {Format::Xlsx, {"xlsx", "Calc MS Excel 2007 XML", "xls", "MS Excel 97"}, {"sample.xls"}},
  };
  for (const Written& w : legacy) {
    Budget budget;
    std::string bytes = convert_with_office(sample_document(w.from), w.conversion, budget);
    for (const std::string& name : w.names) write(dir / name, bytes);
  }
}

}  // namespace quillnest::convert::testing
