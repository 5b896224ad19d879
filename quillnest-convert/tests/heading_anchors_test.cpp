// Headings of the same text in one note: each keeps an anchor of its own
// ("-1", "-2" after the second and third), as the preview names them, so
// that the links of a table of contents reach each one.
#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "convert/html/html_to_markdown.hpp"
#include "office_fixtures.hpp"

namespace quillnest::convert {
namespace {

std::string word(const std::string& body) {
  std::string styles = std::string("<w:styles ") + testing::kWordNamespaces +
                       "><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                       "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style></w:styles>";
  return convert_document(testing::docx(body, "", {{"word/styles.xml", styles}}), Format::Docx);
}

std::string word_heading(const std::string& bookmark, const std::string& text) {
  return "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:bookmarkStart w:id=\"0\" w:name=\"" + bookmark +
         "\"/><w:r><w:t>" + text + "</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>";
}

std::string word_link(const std::string& bookmark, const std::string& text) {
  return "<w:hyperlink w:anchor=\"" + bookmark + "\"><w:r><w:t>" + text + "</w:t></w:r></w:hyperlink>";
}

std::string odt(const std::string& body) {
  return convert_document(testing::odf("application/vnd.oasis.opendocument.text", testing::odf_content("text", body)),
                          Format::Odt);
}

std::string odt_heading(const std::string& bookmark, const std::string& text) {
  return "<text:h text:outline-level=\"1\"><text:bookmark text:name=\"" + bookmark + "\"/>" + text + "</text:h>";
}

TEST(HeadingAnchors, EachHeadingOfTheSameTextHasItsOwn) {
  struct Case {
    const char* what;
    std::string markdown;
    const char* expected;
  };
  const Case cases[] = {
      {"a Word table of contents",
       word("<w:p>" + word_link("a", "one") + word_link("b", "two") + word_link("c", "three") + word_link("d", "four") +
            "</w:p>" + word_heading("a", "Intro") + word_heading("b", "Intro") + word_heading("c", "Intro 1") +
            word_heading("d", "Intro")),
       // "Intro 1" took "intro-1" of its own before the third "Intro".
       "[one](#intro)[two](#intro-1)[three](#intro-1-1)[four](#intro-2)\n\n# Intro\n\n# Intro\n\n# Intro 1\n\n"
       "# Intro\n"},
      {"OpenDocument bookmarks",
       odt("<text:p><text:a xlink:href=\"#a\">one</text:a> <text:a xlink:href=\"#b\">two</text:a></text:p>" +
           odt_heading("a", "Part") + odt_heading("b", "Part")),
       "[one](#part) [two](#part-1)\n\n# Part\n\n# Part\n"},
      {"a page's ids",
       html_to_markdown("<p><a href=\"#a\">one</a> <a href=\"#b\">two</a></p><h2 id=\"a\">Part</h2>"
                        "<section id=\"b\"><h2>Part</h2></section>"),
       "[one](#part) [two](#part-1)\n\n## Part\n\n## Part\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.markdown, c.expected) << c.what;
}

}  // namespace
}  // namespace quillnest::convert
