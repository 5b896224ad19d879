// The written page byte for byte against a page kept from an earlier
// build: the scans that gather its facts may be made faster, never made
// to write anything else. The date is the only part that changes by day.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "export/export_fixture.hpp"

namespace quillnest::testing {
namespace {

using ReferencePageTest = ExportTest;

std::string reference(const char* name) {
  return read_file((std::filesystem::path(QUILLNEST_EXPORT_TESTS_DIR) / name).string());
}

std::string dated(const std::string& page) {
  return std::regex_replace(page, std::regex("\\d{4}-\\d{2}-\\d{2}"), "{date}");
}

// Headings at every level and case, nested and empty ones, references in
// them, Chinese beside ASCII and four-byte characters, images named in
// every way, a long tag, brackets inside and outside tags, a block cut off
// inside a tag, and a style sheet holding a closing style tag.
Payload note() {
  Payload p;
  p.page_css = ".a{color:red}\n</STYLE><b>x</b>\n";
  p.blocks = {
      "<H2 id=\"x\">大写 Heading</H2>",
      "<h1></h1>",
      "<h1 class=\"t\">计划 &amp;lt; Plan 😀</h1>",
      "<h2>A &amp; B &#39;q&#39;&nbsp;</h2><h3>子 <em>节</em></h3><h2>Second</h2>",
      "<p>中文与 English 混排 a > b, 3 &lt; 4</p>",
      "<p><img src=\"./images/a.png\" alt=\"a\"><img data-src=\"images/b.png\"><img src=\"data:image/png;base64,"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\" alt=\"long\"></p>",
      "<pre><code class=\"language-cpp\"><span class=\"tok-k\">int</span> x = 1 &lt;&lt; 2;\n</code></pre>",
      "<blockquote><p>引用 <img src=\"images/a.png\"></p></blockquote>",
      "<h3>Only three</h3>",
      "<p>unclosed <a href=\"#",
  };
  return p;
}

TEST_F(ReferencePageTest, DocumentAndDeckPagesAreWrittenAsBefore) {
  for (auto [theme, name] : {std::pair{"", "reference_page.html"}, std::pair{"swiss-deck", "reference_deck.html"}}) {
    Payload p = note();
    if (*theme) p.theme = theme;
    p.path = std::string("/notes/") + (*theme ? "deck" : "page") + ".md";
    Exported out = export_ok(p);
    EXPECT_EQ(dated(out.text), reference(name)) << name;
  }
}

}  // namespace
}  // namespace quillnest::testing
