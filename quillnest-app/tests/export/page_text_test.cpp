// The text rules of an export: headings, escaping, image references, the
// word count, the date and the file stem.
#include <gtest/gtest.h>

#include <chrono>

#include "vault/export/export_date.hpp"
#include "vault/export/export_file.hpp"
#include "vault/export/html_text.hpp"
#include "vault/export/page_facts.hpp"

namespace quillnest::vault {
namespace {

std::vector<ExportBlock> blocks_of(std::vector<std::string> htmls) {
  std::vector<ExportBlock> blocks;
  for (std::string& html : htmls) blocks.push_back({std::move(html)});
  return blocks;
}

TEST(HeadingText, FindsDecodesAndStrips) {
  struct Case {
    std::string html, tag;
    std::optional<std::string> text;
  };
  const std::string katex =
      "<span class=\"katex\"><span class=\"katex-mathml\"><math xmlns=\"http://www.w3.org/1998/Math/MathML\">"
      "<semantics><mrow><msup><mi>x</mi><mn>2</mn></msup></mrow><annotation encoding=\"application/x-tex\">x^2"
      "</annotation></semantics></math></span><span class=\"katex-html\" aria-hidden=\"true\"><span class=\"base\">"
      "<span class=\"mord\"><span class=\"mord mathnormal\">x</span><span class=\"msupsub\">2</span></span></span>"
      "</span></span>";
  const Case cases[] = {
      {"<h2>A &amp;lt; B</h2>", "h2", "A &lt; B"},
      {"<h2> &lt;&gt;&quot;&#39;&amp;&nbsp;x&nbsp; </h2>", "h2", "<>\"'& x"},
      {"<h2></h2>", "h2", ""},
      {"<H2 class=\"x\">Up</h2>", "h2", "Up"},
      {"<H2>Up</H2>", "h2", std::nullopt},  // the closing tag is matched exactly
      {"<h2>open", "h2", std::nullopt},
      {"<h2", "h2", std::nullopt},
      {"<p>x</p>", "h2", std::nullopt},
      {"<h4>Deep</h4>", "h3", std::nullopt},
      {"<blockquote><h2>one</h2><h2>two</h2></blockquote>", "h2", "one"},
      {"<h1>\u3000标题 </h1>", "h1", "标题"},
      // Markup inside the heading never shows as text.
      {"<h2>Use <code>&lt;b&gt;</code> <em>now</em></h2>", "h2", "Use <b> now"},
      {"<h2><a href=\"#x\" title=\"a>b\">Link</a></h2>", "h2", "Link"},
      {"<h2>Area " + katex + "</h2>", "h2", "Area x2"},
      {"<h2><img src=\"data:,x\"></h2>", "h2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(heading_text(c.html, c.tag), c.text);
  }
}

TEST(HtmlEscape, EscapesFourCharacters) {
  EXPECT_EQ(html_escape("a&b<c>d\"e'f 中"), "a&amp;b&lt;c&gt;d&quot;e'f 中");
  EXPECT_EQ(html_escape("&amp;"), "&amp;amp;");
}

TEST(ScanHeadings, TitleAndTableOfContents) {
  struct Row {
    std::string text;
    int level;
    size_t block;
  };
  struct Case {
    std::vector<std::string> blocks;
    std::optional<std::string> title;
    std::vector<Row> toc;
  };
  const Case cases[] = {
      {{}, std::nullopt, {}},
      {{"<h1></h1>", "<h1>Plan</h1>", "<h1>Later</h1>"}, "Plan", {}},
      {{"<p>x</p>", "<h4>d</h4>"}, std::nullopt, {}},
      {{"<blockquote><h1>Quoted title</h1></blockquote>"}, "Quoted title", {}},
      {{"<H1 class=\"t\">Up</h1>", "<p>x</p><H2>Mixed</h2><h3x>Long name</h3x></h3>"},
       "Up",
       {{"Mixed", 2, 1}, {"Long name", 3, 1}}},
      {{"<h3>c</h3>", "<div><h3>b</h3><h2>a</h2><h3>z</h3></div>", "<h2></h2>"},
       std::nullopt,
       {{"c", 3, 0}, {"a", 2, 1}, {"b", 3, 1}, {"", 2, 2}}},
  };
  for (const Case& c : cases) {
    PageFacts found = gather_page_facts(blocks_of(c.blocks));
    EXPECT_EQ(found.title, c.title);
    ASSERT_EQ(found.toc.size(), c.toc.size());
    for (size_t i = 0; i < c.toc.size(); ++i) {
      EXPECT_EQ(found.toc[i].text, c.toc[i].text);
      EXPECT_EQ(found.toc[i].level, c.toc[i].level);
      EXPECT_EQ(found.toc[i].block_index, c.toc[i].block);
    }
  }
}

TEST(WorkspaceImageReferences, OnlyDoubleQuotedImagesSourcesInOrder) {
  struct Case {
    std::vector<std::string> blocks;
    std::vector<std::string> references;
  };
  const Case cases[] = {
      {{"<img src=\"./images/a.png\">", "<p><img src=\"images/b.png\"><img src=\"images/a.png\"></p>"},
       {"images/a.png", "images/b.png"}},
      {{"<img src=\"data:image/png;base64,aW1hZ2VzLw==\">", "<IMG src=\"images/x.png\">",
        "<img src='images/y.png'>", "<img src=\"https://x/images/z.png\">", "<img src=\"/images/z.png\">",
        "<img src=\"images/open>"},
       {}},
      {{"<img data-src=\"images/d.png\" src=\"images/e.png\">", "<img alt=\"x\" src=\"images/tail.png\""},
       {"images/d.png", "images/tail.png"}},
      {{"<img src=\"./images/Z.png\"><img src=\"images/a.png\">", "<img src=\"images/中.png\">"},
       {"images/Z.png", "images/a.png", "images/中.png"}},
      // An "<img" inside another tag counts; one inside an image tag, before its ">", does not.
      {{"<a title=\"<img src=\"images/in.png\">\">", "<img alt=\"<img src='x'\" src=\"images/one.png\">"},
       {"images/in.png", "images/one.png"}},
      {{"<p>x<img src=\"images/a.png\"<img src=\"images/b.png\"> y</p>"}, {"images/a.png"}},
  };
  for (const Case& c : cases) EXPECT_EQ(gather_page_facts(blocks_of(c.blocks)).workspace_images, c.references);
}

TEST(WordCount, HalfTheCharactersOutsideTags) {
  struct Case {
    std::vector<std::string> blocks;
    std::uint64_t count;
  };
  const Case cases[] = {
      {{}, 0},
      {{"<p>abcd</p>"}, 2},
      {{"<p>ab</p>", "<p>c</p>"}, 1},
      {{"<p>中文字 x</p>"}, 2},
      {{"a > b"}, 2},
      {{"<p>&amp;</p>"}, 2},
      {{"<img src=\"data:x\" alt=\"long words here\">"}, 0},
      {{"x<unclosed tag"}, 0},
      {{"<p>a\nb</p>", "<p>c</p>"}, 2},
      {{"<p title=\"a>b\">中文<br>字</p>>", "<x <y>z> w"}, 4},  // a tag ends at its first ">"
      // Longer runs of text between tags, whole and in pieces across tags.
      {{"<p>一二三四五六七八九十 abcdefgh</p>"}, 9},
      {{"abcdefghijklmnop<b class=\"x\">中文中文中文中文</b>qrstuvwxyz012345"}, 20},
  };
  for (const Case& c : cases) EXPECT_EQ(gather_page_facts(blocks_of(c.blocks)).words, c.count);
}

TEST(TodayString, CalendarDateAtUtcPlusEight) {
  using namespace std::chrono;
  struct Case {
    sys_seconds at;
    std::string date;
  };
  const Case cases[] = {
      {sys_days{2030y / 12 / 31} + 16h + 30min, "2031-01-01"},
      {sys_days{2030y / 12 / 31} + 15h + 59min + 59s, "2030-12-31"},
      {sys_days{2024y / 2 / 29} + 15h, "2024-02-29"},
      {sys_days{2024y / 2 / 29} + 16h, "2024-03-01"},
      {sys_days{2100y / 2 / 28} + 16h, "2100-03-01"},
      {sys_days{2000y / 2 / 28} + 16h, "2000-02-29"},
      {sys_seconds{0s}, "1970-01-01"},
      {sys_days{1969y / 6 / 1}, "1970-01-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(today_string(c.at), c.date);
}

TEST(ExportStem, FileNameWithoutLastExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"notes/a.b.md", "a.b"}, {"notes/.hidden", ".hidden"}, {"", "document"},   {"/", "document"},
      {"notes/..", "document"}, {".", "document"},          {"/w/plan.md/", "plan"}, {"/w/README", "README"},
      {"/w/x.", "x"},          {"C:\\w\\n.md", "C:\\w\\n"},  {"/w/报告.markdown", "报告"},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(export_stem(path), stem) << path;
}

}  // namespace
}  // namespace quillnest::vault
