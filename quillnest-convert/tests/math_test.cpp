// Formulas of every format that holds them become the note's math: Office
// Math in Word documents, MathML in pages and books, formula objects in
// OpenDocument text, each as TeX the preview typesets.
#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "convert/html/html_to_markdown.hpp"
#include "convert/math/star_math.hpp"
#include "office_fixtures.hpp"

namespace quillnest::convert {
namespace {

using testing::Part;

// --- Office Math -----------------------------------------------------------

std::string m(const std::string& name, const std::string& inner) { return "<m:" + name + ">" + inner + "</m:" + name + ">"; }
std::string r(const std::string& text) { return "<m:r><m:t xml:space=\"preserve\">" + text + "</m:t></m:r>"; }
std::string prop(const std::string& name, const std::string& value) {
  return "<m:" + name + " m:val=\"" + value + "\"/>";
}
std::string e(const std::string& inner) { return m("e", inner); }

std::string word_paragraph(const std::string& content) {
  return convert_document(testing::docx("<w:p>" + content + "</w:p>"), Format::Docx);
}

TEST(OfficeMath, ConstructsBecomeTex) {
  struct Case {
    const char* what;
    std::string math;  // the content of m:oMath
    const char* tex;
  };
  const Case cases[] = {
      {"a run with a script", r("E=m") + m("sSup", e(r("c")) + m("sup", r("2"))), "E=mc^{2}"},
      {"a fraction", m("f", m("num", r("a+b")) + m("den", r("2"))), "\\frac{a+b}{2}"},
      {"a linear fraction", m("f", m("fPr", prop("type", "lin")) + m("num", r("a")) + m("den", r("b"))), "a/b"},
      {"a fraction without a bar", m("f", m("fPr", prop("type", "noBar")) + m("num", r("n")) + m("den", r("k"))),
       "\\genfrac{}{}{0pt}{}{n}{k}"},
      {"sub- and superscripts", m("sSubSup", e(r("x")) + m("sub", r("i")) + m("sup", r("2"))) +
                                    m("sSub", e(r("a+b")) + m("sub", r("n"))),
       "x_{i}^{2}{a+b}_{n}"},
      {"scripts before", m("sPre", m("sub", r("a")) + m("sup", r("b")) + e(r("X"))), "{}_{a}^{b}X"},
      {"a square root and a cube root",
       m("rad", m("radPr", "<m:degHide/>") + m("deg", "") + e(r("x"))) + r("+") +
           m("rad", m("deg", r("3")) + e(r("y"))),
       "\\sqrt{x}+\\sqrt[3]{y}"},
      {"a sum with its limits below and above",
       m("nary", m("naryPr", prop("chr", "∑") + prop("limLoc", "undOvr")) + m("sub", r("i=1")) + m("sup", r("n")) +
                     e(r("i"))),
       "\\sum\\limits_{i=1}^{n}i"},
      {"an integral, its limits beside it",
       m("nary", m("naryPr", prop("limLoc", "subSup")) + m("sub", r("0")) + m("sup", r("1")) +
                     e(m("sSup", e(r("x")) + m("sup", r("2"))) + r("dx"))),
       "\\int_{0}^{1}x^{2}dx"},
      {"an operator with a hidden limit",
       m("nary", m("naryPr", prop("chr", "∏") + "<m:supHide/>") + m("sub", r("k")) + m("sup", "") + e(r("a"))),
       "\\prod_{k}a"},
      {"delimiters that grow", m("d", e(r("a+b"))) + m("d", m("dPr", prop("begChr", "[") + prop("endChr", "")) + e(r("x"))),
       "\\left(a+b\\right)\\left[x\\right."},
      {"delimiters with separators",
       m("d", m("dPr", prop("begChr", "{") + prop("endChr", "}")) + e(r("x")) + e(r("y"))),
       "\\left\\{x\\middle|y\\right\\}"},
      {"a matrix in brackets",
       m("d", e(m("m", m("mr", e(r("1")) + e(r("0"))) + m("mr", e(r("0")) + e(r("1")))))),
       "\\left(\\begin{matrix} 1 & 0 \\\\ 0 & 1 \\end{matrix}\\right)"},
      {"accents", m("acc", e(r("x"))) + m("acc", m("accPr", prop("chr", "\u20D7")) + e(r("v"))) +
                      m("acc", m("accPr", prop("chr", "\u0303")) + e(r("ab"))),
       "\\hat{x}\\vec{v}\\widetilde{ab}"},
      {"bars over and under", m("bar", m("barPr", prop("pos", "top")) + e(r("z"))) + m("bar", e(r("w"))),
       "\\overline{z}\\underline{w}"},
      {"functions", m("func", m("fName", r("sin")) + e(r("x"))) + r("+") + m("func", m("fName", r("sgn")) + e(r("y"))),
       "\\sin x+\\operatorname{sgn}y"},
      {"a limit under its function's name",
       m("func", m("fName", m("limLow", e(r("lim")) + m("lim", r("n→∞")))) + e(m("sSub", e(r("a")) + m("sub", r("n"))))),
       "\\lim\\limits_{n\\to\\infty}a_{n}"},
      {"a mark over a sign", m("limUpp", e(r("=")) + m("lim", r("def"))), "\\overset{def}{=}"},
      {"a brace under a sum", m("groupChr", e(r("a+b"))), "\\underbrace{a+b}"},
      {"a box around", m("borderBox", e(r("x"))), "\\boxed{x}"},
      {"an equation array aligned at its marks",
       m("eqArr", e(r("x&amp;=1")) + e(r("y&amp;=2"))), "\\begin{aligned} x&=1 \\\\ y&=2 \\end{aligned}"},
      {"text runs and styled letters",
       "<m:r><m:rPr><m:nor/></m:rPr><m:t xml:space=\"preserve\">if </m:t></m:r>" + r("x") +
           "<m:r><m:rPr><m:sty m:val=\"p\"/></m:rPr><m:t>d</m:t></m:r>" +
           "<m:r><m:rPr><m:scr m:val=\"double-struck\"/></m:rPr><m:t>R</m:t></m:r>",
       "\\text{if }x\\mathrm{d}\\mathbb{R}"},
      {"Greek letters and symbols", r("α≤β·γ→∞"), "\\alpha\\le\\beta\\cdot\\gamma\\to\\infty"},
      {"characters TeX reads as its own", r("a_b$c{d}%#"), "a\\_b{\\char36}c\\{d\\}\\%\\#"},
      {"what has no translation keeps its content", "<m:unknownThing>" + r("q") + "</m:unknownThing>", "q"},
      {"revisions inside the formula",
       "<w:del><m:r><m:t>gone</m:t></m:r></w:del><w:ins><m:r><m:t>kept</m:t></m:r></w:ins>", "kept"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(word_paragraph("<w:r><w:t xml:space=\"preserve\">Then </w:t></w:r>" + m("oMath", c.math)),
              "Then $" + std::string(c.tex) + "$\n")
        << c.what;
}

TEST(OfficeMath, AFormulaOnItsOwnIsShownOnItsOwn) {
  std::string energy = r("E=m") + m("sSup", e(r("c")) + m("sup", r("2")));
  EXPECT_EQ(word_paragraph(m("oMathPara", m("oMathParaPr", "<m:jc m:val=\"center\"/>") + m("oMath", energy))),
            "$$E=mc^{2}$$\n");
  EXPECT_EQ(word_paragraph(m("oMathPara", m("oMath", r("a=b")) + m("oMath", r("c=d")))),
            "$$\\begin{gathered} a=b \\\\ c=d \\end{gathered}$$\n");
}

TEST(OfficeMath, FormulasInCellsAndHeadingsFollowTheNotesRules) {
  // A bar inside a formula would end the cell.
  std::string abs = m("oMath", m("d", m("dPr", prop("begChr", "|") + prop("endChr", "|")) + e(r("x"))));
  std::string body = "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>norm</w:t></w:r></w:p></w:tc></w:tr><w:tr><w:tc><w:p>" + abs +
                     "</w:p></w:tc></w:tr></w:tbl>";
  EXPECT_EQ(convert_document(testing::docx(body), Format::Docx),
            "| norm |\n| --- |\n| $\\left\\|x\\right\\|$ |\n");
}

// --- MathML ----------------------------------------------------------------

TEST(MathMl, FormsBecomeTex) {
  struct Case {
    const char* what;
    const char* html;
    const char* markdown;
  };
  const Case cases[] = {
      {"the TeX of its annotation",
       "<p>Energy: <math><semantics><mrow><mi>E</mi><mo>=</mo><mi>m</mi><msup><mi>c</mi><mn>2</mn></msup></mrow>"
       "<annotation encoding=\"application/x-tex\">E = mc^2</annotation></semantics></math> holds.</p>",
       "Energy: $E = mc^2$ holds.\n"},
      {"an annotation's lines, comments and delimiters",
       "<p><math><semantics><mi>x</mi><annotation encoding=\"TeX\">$\\frac{a}{b} % ratio\n+ \\$1$</annotation>"
       "</semantics></math></p>",
       "$\\frac{a}{b} + {\\char36}1$\n"},
      {"a translation when there is no annotation",
       "<p>Energy: <math><mi>E</mi><mo>=</mo><mi>m</mi><msup><mi>c</mi><mn>2</mn></msup></math> holds.</p>",
       "Energy: $E=mc^{2}$ holds.\n"},
      {"shown on its own",
       "<p>So<math display=\"block\"><mfrac><mrow><mo>-</mo><mi>b</mi><mo>±</mo><msqrt><msup><mi>b</mi><mn>2</mn>"
       "</msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt></mrow><mrow><mn>2</mn><mi>a</mi></mrow></mfrac>"
       "</math>follows.</p>",
       "So\n\n$$\\frac{-b\\pm\\sqrt{b^{2}-4ac}}{2a}$$\n\nfollows.\n"},
      {"operators with limits, roots and scripts",
       "<math><munderover><mo>∑</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi></munderover>"
       "<msub><mi>x</mi><mi>i</mi></msub><mo>+</mo><mroot><mi>y</mi><mn>3</mn></mroot>"
       "<msubsup><mo>∫</mo><mn>0</mn><mn>1</mn></msubsup></math>",
       "$\\sum\\limits_{i=1}^{n}x_{i}+\\sqrt[3]{y}\\int_{0}^{1}$\n"},
      {"fences that grow and those that do not",
       "<math><mrow><mo>(</mo><mi>a</mi><mo>+</mo><mi>b</mi><mo>)</mo></mrow><mo>=</mo>"
       "<mrow><mo>(</mo><mi>a</mi><mo>)</mo><mo>+</mo><mo>(</mo><mi>b</mi><mo>)</mo></mrow>"
       "<mfenced open=\"[\" close=\"]\"><mi>x</mi><mi>y</mi></mfenced></math>",
       "$\\left(a+b\\right)=(a)+(b)\\left[x,y\\right]$\n"},
      {"accents, marks over and under, functions",
       "<math><mover><mi>x</mi><mo>^</mo></mover><mover><mrow><mi>a</mi><mi>b</mi></mrow><mo>→</mo></mover>"
       "<munder><mi>lim</mi><mrow><mi>x</mi><mo>→</mo><mn>0</mn></mrow></munder><mi>sin</mi><mo>&#x2061;</mo>"
       "<mi>x</mi><mover><mo>=</mo><mtext>def</mtext></mover></math>",
       "$\\hat{x}\\overrightarrow{ab}\\lim\\limits_{x\\to0}\\sin x\\overset{\\text{def}}{=}$\n"},
      {"tables, text, spaces and variants",
       "<math><mrow><mo>[</mo><mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn>"
       "</mtd><mtd><mn>1</mn></mtd></mtr></mtable><mo>]</mo></mrow><mtext> for all </mtext>"
       "<mi mathvariant=\"double-struck\">R</mi><mspace width=\"1em\"/><mi>rank</mi><mi mathvariant=\"bold\">v</mi></math>",
       "$\\left[\\begin{matrix} 1 & 0 \\\\ 0 & 1 \\end{matrix}\\right]\\text{for all}\\mathbb{R}\\quad"
       "\\mathrm{rank}\\mathbf{v}$\n"},
      {"scripts on both sides, a fraction without a bar, an enclosure",
       "<math><mmultiscripts><mi>C</mi><mi>k</mi><none/><mprescripts/><mi>n</mi><none/></mmultiscripts>"
       "<mfrac linethickness=\"0\"><mi>n</mi><mi>k</mi></mfrac><menclose notation=\"box\"><mi>z</mi></menclose></math>",
       "${}_{n}C_{k}\\genfrac{}{}{0pt}{}{n}{k}\\boxed{z}$\n"},
      {"what has no translation keeps its text",
       "<math><mfoo><mi>q</mi><mi>中</mi></mfoo></math>", "$q\\text{中}$\n"},
      {"an empty formula with an alternative text", "<math alttext=\"x squared\"></math>", "$\\text{x squared}$\n"},
      {"a prefixed formula in XHTML",
       "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>"
       "<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mi>x</m:mi><m:mo>&lt;</m:mo><m:mn>1</m:mn>"
       "</m:math></p></body></html>",
       "$x<1$\n"},
      {"a formula in a table cell and a heading",
       "<h2>Area <math><mi>π</mi><msup><mi>r</mi><mn>2</mn></msup></math></h2><table><tr><th>x</th></tr>"
       "<tr><td><math><mo>|</mo><mi>x</mi><mo>|</mo></math></td></tr></table>",
       "## Area $\\pi r^{2}$\n\n| x |\n| --- |\n| $\\|x\\|$ |\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(html_to_markdown(c.html), c.markdown) << c.what;
}

TEST(MathMl, InAnEpubChapter) {
  std::string chapter = testing::xhtml(
      "c", "<p>Energy: <math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>E</mi><mo>=</mo><mi>m</mi>"
           "<msup><mi>c</mi><mn>2</mn></msup></math>.</p>"
           "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mi>a</mi><mo>&lt;</mo><mi>b</mi></math>");
  EXPECT_EQ(convert_document(testing::epub({{"c", "c.xhtml", "application/xhtml+xml", chapter}}), Format::Epub),
            "Energy: $E=mc^{2}$.\n\n$$a<b$$\n");
}

// --- OpenDocument formula objects and StarMath -----------------------------

TEST(StarMath, SourceBecomesTex) {
  struct Case {
    const char* source;
    const char* tex;
  };
  const Case cases[] = {
      {"E = m c^2", "E=mc^{2}"},
      {"a + b over c", "a+\\frac{b}{c}"},
      {"{a + b} over {c cdot d} = x", "\\frac{a+b}{c\\cdot d}=x"},
      {"a cdot b over c", "\\frac{a\\cdot b}{c}"},
      {"sum from{i=1} to n i^2 = {n(n+1)(2n+1)} over 6", "\\sum\\limits_{i=1}^{n}i^{2}=\\frac{n(n+1)(2n+1)}{6}"},
      {"int from 0 to 1 x^2 dx", "\\int_{0}^{1}x^{2}dx"},
      {"lim from{x -> 0} {{sin x} over x} = 1", "\\lim\\limits_{x\\to0}{\\frac{\\sin x}{x}}=1"},
      {"sqrt{b^2 - 4ac} + nroot{3}{y}", "\\sqrt{b^{2}-4ac}+\\sqrt[3]{y}"},
      {"left( x over 2 right) <= abs{y}", "\\left( \\frac{x}{2} \\right)\\le\\left|y\\right|"},
      {"left lbrace a mline b right none", "\\left\\{ a\\middle|b \\right."},
      {"matrix{1 # 0 ## 0 # 1}", "\\begin{matrix} 1 & 0 \\\\ 0 & 1 \\end{matrix}"},
      {"stack{a # b} binom n k", "\\begin{matrix} a \\\\ b \\end{matrix}\\genfrac{}{}{0pt}{}{n}{k}"},
      {"%alpha + %GAMMA + %iGAMMA <> %pi", "\\alpha+\\Gamma+\\varGamma\\ne\\pi"},
      {"hat x + vec v + overline{ab} + bold y + font sans z", "\\hat{x}+\\vec{v}+\\overline{ab}+\\boldsymbol{y}+\\mathsf{z}"},
      {"x_i^2 + x lsup 3 + A csub n", "x_{i}^{2}+{}^{3}x+\\underset{n}{A}"},
      {"a times b div c +- d", "a\\times b\\div c\\pm d"},
      {"x in setR and y notin emptyset", "x\\in\\mathbb{R}\\land y\\notin\\emptyset"},
      {"\"if \" x > 0 ~ color red {1} size 12 y", "\\text{if }x>0\\ {1}y"},
      {"func sgn x + ln x", "\\operatorname{sgn}x+\\ln x"},
      {"a newline b", "\\begin{gathered} a \\\\ b \\end{gathered}"},
      {"a ) b } c", "a)b\\}c"},
      {"x %% a comment\n+ 1", "x+1"},
      {"中 + 1", "\\text{中}+1"},
  };
  for (const Case& c : cases) EXPECT_EQ(star_math_to_tex(c.source), c.tex) << c.source;
  // Nested past any sense: the source as text.
  std::string escaped;
  for (int i = 0; i < 5000; ++i) escaped += "\\{";
  EXPECT_EQ(star_math_to_tex(std::string(5000, '{')), "\\text{" + escaped + "}");
}

constexpr const char* kText = "application/vnd.oasis.opendocument.text";

std::string formula_part(const std::string& annotation, const std::string& prolog = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prolog +
         "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics><mrow><mi>E</mi><mo>=</mo>"
         "<mi>m</mi><msup><mi>c</mi><mn>2</mn></msup></mrow>" + annotation + "</semantics></math>";
}

std::string odt_with_object(const std::string& paragraph_before, const std::string& paragraph_after,
                            const std::string& object_part) {
  std::string frame =
      "<draw:frame draw:name=\"Object1\" text:anchor-type=\"as-char\"><draw:object xlink:href=\"./Object 1\" "
      "xlink:type=\"simple\"/><draw:image xlink:href=\"./ObjectReplacements/Object 1\"/></draw:frame>";
  std::vector<Part> extra = {{"ObjectReplacements/Object 1", "SVM picture bytes"}};
  if (!object_part.empty()) extra.push_back({"Object 1/content.xml", object_part});
  return testing::odf(kText,
                      testing::odf_content("text", "<text:p>" + paragraph_before + frame + paragraph_after + "</text:p>"),
                      "", "", extra);
}

TEST(OdfFormula, ObjectsBecomeTheirFormula) {
  struct Case {
    const char* what;
    std::string odt;
    const char* markdown;
    std::uint32_t left_out;  // the formula's stand-in picture is no picture of its own
  };
  const Case cases[] = {
      {"from the StarMath source, in a line",
       odt_with_object("Energy: ", " holds.", formula_part("<annotation encoding=\"StarMath 5.0\">E = m c^2</annotation>")),
       "Energy: $E=mc^{2}$ holds.\n", 0},
      {"alone in its paragraph, shown on its own",
       odt_with_object("", "", formula_part("<annotation encoding=\"StarMath 5.0\">a over b</annotation>")),
       "$$\\frac{a}{b}$$\n", 0},
      {"from its MathML without a source", odt_with_object("Energy: ", "", formula_part("")), "Energy: $E=mc^{2}$\n", 0},
      {"an older part that names its document type",
       odt_with_object("Energy: ", "",
                       formula_part("<annotation encoding=\"StarMath 5.0\">E = m c^2</annotation>",
                                    "<!DOCTYPE math:math PUBLIC \"-//OpenOffice.org//DTD Modified W3C MathML 1.01//EN\" "
                                    "\"math.dtd\">")),
       "Energy: $E=mc^{2}$\n", 0},
      {"a broken part leaves its picture, counted",
       odt_with_object("Energy: ", "", "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>E"),
       "Energy:\n", 1},
      {"an object that is no formula",
       odt_with_object("Chart: ", "", "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:"
                                      "office:1.0\"><office:body><office:chart/></office:body></office:document-content>"),
       "Chart:\n", 1},
  };
  for (const Case& c : cases) {
    Conversion out = convert_with_pictures(c.odt, Format::Odt);
    EXPECT_EQ(out.markdown, c.markdown) << c.what;
    EXPECT_EQ(out.left_out, c.left_out) << c.what;
  }

  // A flat file writes the formula inside the object.
  std::string inline_object =
      "<text:p>Sum: <draw:frame><draw:object><office:document><office:body><office:formula>"
      "<math:math xmlns:math=\"http://www.w3.org/1998/Math/MathML\"><math:semantics><math:mi>x</math:mi>"
      "<math:annotation math:encoding=\"StarMath 5.0\">sum x_i</math:annotation></math:semantics></math:math>"
      "</office:formula></office:body></office:document></draw:object></draw:frame></text:p>";
  EXPECT_EQ(convert_document(testing::odf(kText, testing::odf_content("text", inline_object)), Format::Odt),
            "Sum: $\\sum\\limits x_{i}$\n");
}

TEST(OdfFormula, AFormulaFrameOnASlide) {
  std::string page =
      "<draw:page draw:name=\"p1\"><draw:frame presentation:class=\"title\"><draw:text-box><text:p>Law</text:p>"
      "</draw:text-box></draw:frame><draw:frame><draw:object xlink:href=\"./Object 1\"/>"
      "<draw:image xlink:href=\"./ObjectReplacements/Object 1\"/></draw:frame></draw:page>";
  std::string odp = testing::odf("application/vnd.oasis.opendocument.presentation",
                                 testing::odf_content("presentation", page), "", "",
                                 {{"Object 1/content.xml",
                                   formula_part("<annotation encoding=\"StarMath 5.0\">F = m a</annotation>")}});
  EXPECT_EQ(convert_document(odp, Format::Odp), "## Law\n\n$$F=ma$$\n");
}

}  // namespace
}  // namespace quillnest::convert
