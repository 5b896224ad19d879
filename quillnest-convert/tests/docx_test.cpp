// Word documents: golden conversions of packages written from XML here.
#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "office_fixtures.hpp"

namespace quillnest::convert {
namespace {

using testing::docx;

std::string run(const std::string& body) {
  return "<w:r><w:t xml:space=\"preserve\">" + body + "</w:t></w:r>";
}
std::string para(const std::string& runs, const std::string& props = "") {
  return "<w:p>" + (props.empty() ? "" : "<w:pPr>" + props + "</w:pPr>") + runs + "</w:p>";
}

TEST(Docx, ParagraphsAndRunFormatting) {
  std::string body = para(run("Plain ") + "<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r>" +
                          "<w:r><w:rPr><w:b/><w:i/></w:rPr><w:t xml:space=\"preserve\"> both</w:t></w:r>" + run(" &amp; ") +
                          "<w:r><w:rPr><w:strike/></w:rPr><w:t>gone</w:t></w:r>" +
                          "<w:r><w:rPr><w:rFonts w:ascii=\"Consolas\"/></w:rPr><w:t>x &lt; y</w:t></w:r>") +
                     para(run("&lt;script&gt;alert(1)&lt;/script&gt; *not emphasis* 1. [x](y)"));
  EXPECT_EQ(convert_document(docx(body), Format::Docx),
            "Plain **bold *both*** & ~~gone~~`x < y`\n\n"
            "\\<script\\>alert(1)\\</script\\> \\*not emphasis\\* 1. \\[x\\](y)\n");
}

}  // namespace
}  // namespace quillnest::convert
