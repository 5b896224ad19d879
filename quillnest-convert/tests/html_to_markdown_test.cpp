#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "convert/convert_error.hpp"
#include "convert/html/html_to_markdown.hpp"

namespace quillnest::convert {
namespace {

struct Golden {
  const char* what;
  const char* html;
  const char* markdown;
};

const Golden kGoldens[] = {
    {"headings and paragraphs",
     "<h1>标题</h1><p>第一段\n  文字。</p><h3>Sub  <em>part</em></h3><p>second</p>",
     "# 标题\n\n第一段文字。\n\n### Sub *part*\n\nsecond\n"},
    {"emphasis keeps its spaces outside the markers",
     "<p>a<b> bold </b>c <i>it</i>, <del>gone</del> <strong></strong>end</p>",
     "a **bold** c *it*, ~~gone~~ end\n"},
    {"a note mark raised above its word keeps its link",
     "<p>Text<sup><a href=\"https://x.org/notes#1\">1</a></sup> and more<sup>[<a href=\"https://x.org/n2\">2</a>]</sup></p>",
     "Text[1](https://x.org/notes#1) and more\\[[2](https://x.org/n2)\\]\n"},
    {"links and images",
     "<p>See <a href=\"https://x.org/a b\" title=\"T\">the site</a> and <a href=\"p(1).html\">p</a>."
     "<img src=\"i.png\" alt=\"pic [1]\"> <a href=\"#top\">top</a></p>",
     "See [the site](https://x.org/a%20b \"T\") and [p](<p(1).html>).![pic \\[1\\]](i.png) top\n"},
    {"script targets are dropped, their text kept",
     "<p><a href=\" JavaScript:alert(1)\">click</a> <a href=\"java\nscript:x\">two</a> "
     "<img src=\"data:text/html,x\" alt=\"alt\"> <img src=\"data:image/png;base64,AAA\" alt=\"\"></p>",
     "click two alt ![](data:image/png;base64,AAA)\n"},
    {"scripts, styles, frames, objects and event handlers leave nothing",
     "<head><title>t</title><style>p{}</style><script>alert(1)</script></head>"
     "<body onload=\"evil()\"><p onclick=\"x()\">safe</p><iframe src=\"x\">f</iframe>"
     "<object data=\"x\">o</object><script>document.write('<b>x</b>')</script><noscript>n</noscript></body>",
     "safe\n"},
    {"text that looks like markup stays text",
     "<p>&lt;script&gt;alert(1)&lt;/script&gt; *not* _em_ [x](y) `c` $x$ &amp;amp; a|b</p><p># not heading</p>"
     "<p>1. not a list</p><p>- neither</p>",
     "\\<script\\>alert(1)\\</script\\> \\*not\\* \\_em\\_ \\[x\\](y) \\`c\\` \\$x\\$ \\&amp; a\\|b\n\n"
     "\\# not heading\n\n1\\. not a list\n\n\\- neither\n"},
    {"nested lists",
     "<ul><li>one<ul><li>one.a</li><li>one.b<ol><li>deep</li></ol></li></ul></li><li>two</li></ul>",
     "- one\n  - one.a\n  - one.b\n    1. deep\n- two\n"},
    {"an ordered list keeps its start", "<ol start=\"7\"><li>a</li><li>b</li></ol>", "7. a\n8. b\n"},
    {"a loose list item holds paragraphs",
     "<ol><li><p>first</p><p>more</p></li><li>second</li></ol>",
     "1. first\n\n   more\n\n2. second\n"},
    {"code blocks with their language and inline code",
     "<p>Use <code>a`b</code> here</p><pre><code class=\"language-cpp\">int main() {\n  return 0;\n}\n</code></pre>"
     "<pre>```\nfence</pre>",
     "Use ``a`b`` here\n\n```cpp\nint main() {\n  return 0;\n}\n```\n\n````\n```\nfence\n````\n"},
    {"block quotes",
     "<blockquote><p>quoted</p><blockquote>inner</blockquote><ul><li>item</li></ul></blockquote>",
     "> quoted\n>\n> > inner\n>\n> - item\n"},
    {"blocks inside a link stay blocks, the link keeps its text",
     "<p>x</p><a href=\"u\">intro <table><tr><th>A</th></tr><tr><td>1</td></tr></table> after</a> end",
     "x\n\n[intro](u)\n\n| A |\n| --- |\n| 1 |\n\n[after](u) end\n"},
    {"blocks inside emphasis and spans stay blocks",
     "<b>bold<ul><li>x</li></ul><span><pre>code</pre></span></b><i><h2>Title</h2>tail</i>",
     "**bold**\n\n- x\n\n```\ncode\n```\n\n## Title\n\n*tail*\n"},
    {"an anchor left open by an HTML page does not swallow what follows",
     "<a id=\"x\"/><p>para</p><pre>code</pre><ul><li>item</li></ul>",
     "para\n\n```\ncode\n```\n\n- item\n"},
    {"in-page links reach the heading their id stands for",
     "<h2 id=\"s1\">First  Part</h2><p><a href=\"#s1\">back</a> <a href=\"#later\">on</a> <a href=\"#nowhere\">gone</a>"
     " <a href=\"#%E6%A0%87\">cn</a></p><section id=\"later\"><h3>Über &amp; «mehr»</h3></section>"
     "<h3><a name=\"标\"></a>标题，二</h3>",
     "## First Part\n\n[back](#first-part) [on](#Über--«mehr») gone [cn](#标题，二)\n\n### Über & «mehr»\n\n"
     "### 标题，二\n"},
    {"a link's white space stays outside it",
     "<p>run<a href=\"u\"> with </a><code>logcheck</code></p>",
     "run [with](u) `logcheck`\n"},
    {"tables as pipe tables",
     "<table><caption>Scores</caption><thead><tr><th>Name</th><th align=\"right\">Score</th></tr></thead>"
     "<tbody><tr><td>A|B</td><td>1</td></tr><tr><td colspan=\"2\"><code>x|y</code> <br>two</td></tr>"
     "<tr><td><p>p1</p><p>p2</p></td></tr></tbody></table>",
     "Scores\n\n| Name | Score |\n| --- | ---: |\n| A\\|B | 1 |\n| `x\\|y` two |  |\n| p1 p2 |  |\n"},
    {"a table without a header row uses its first row",
     "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
     "| a | b |\n| --- | --- |\n| c |  |\n"},
    {"line breaks and rules",
     "<p>one<br>two<br><br>three</p><hr><p>after</p>",
     "one\\\ntwo\n\nthree\n\n---\n\nafter\n"},
    {"paragraphs inside inline markup keep it",
     "<a href=\"u\"><div>card</div><p>text</p></a><b><p>x</p><p>y</p></b>",
     "[card](u)\n\n[text](u)\n\n**x**\n\n**y**\n"},
    {"notes and the links to them become footnotes, the way back left out",
     "<p>Claim<a href=\"#fn1\" class=\"footnote-ref\" id=\"fnref1\" role=\"doc-noteref\"><sup>1</sup></a>, "
     "again<a href=\"#fn1\"><sup>1</sup></a>.</p><section class=\"footnotes\" role=\"doc-endnotes\"><hr/><ol>"
     "<li id=\"fn1\"><p>Source. <a href=\"#fnref1\" class=\"footnote-back\" role=\"doc-backlink\">↩︎</a></p></li>"
     "</ol></section>",
     "Claim[^1], again[^1].\n\n---\n\n[^1]: Source.\n"},
    {"empty page", "<html><body>  </body></html>", ""},
};

TEST(HtmlToMarkdown, Goldens) {
  for (const Golden& g : kGoldens) EXPECT_EQ(html_to_markdown(g.html), g.markdown) << g.what;
}

// A chapter as DocBook writes it in XHTML: anchors written "<a id/>",
// which an HTML parser would leave open around the rest of the page.
TEST(HtmlToMarkdown, DocBookChapter) {
  std::string rows, golden_rows;
  for (int n = 1; n <= 443; ++n) {
    rows += "<tr><td>L" + std::to_string(n) + "</td><td><code>level_" + std::to_string(n) + "</code></td></tr>\n";
    golden_rows += "| L" + std::to_string(n) + " | `level_" + std::to_string(n) + "` |\n";
  }
  std::string chapter =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Chapter 3. Logs</title>"
      "<link rel=\"stylesheet\" href=\"docbook.css\"/></head><body><div class=\"chapter\">"
      "<div class=\"titlepage\"><div><div><h2 class=\"title\"><a id=\"ch-logs\"/>Chapter 3. Logs</h2></div></div></div>"
      "<p>Read <a class=\"link\" href=\"#tbl-levels\" title=\"Table 3.1\">Table 3.1</a> with "
      "<code class=\"command\">logcheck</code>.</p>"
      "<div class=\"table\"><a id=\"tbl-levels\"/><p class=\"title\"><b>Table 3.1. Levels</b></p>"
      "<div class=\"table-contents\"><table border=\"1\"><colgroup><col/><col/></colgroup>"
      "<thead><tr><th>Level</th><th>Name</th></tr></thead><tbody>\n" +
      rows +
      "</tbody></table></div></div><br class=\"table-break\"/>"
      "<div class=\"section\"><div class=\"titlepage\"><div><div><h3 class=\"title\"><a id=\"sec-rotate\"/>"
      "3.2. Rotation</h3></div></div></div>"
      "<pre class=\"programlisting\">logrotate -f /etc/x.conf\n  --verbose</pre><span class=\"emphasis\"/>"
      "<div class=\"itemizedlist\"><ul class=\"itemizedlist\"><li class=\"listitem\"><p>one</p></li>"
      "<li class=\"listitem\"><p>two, <a class=\"xref\" href=\"#sec-rotate\">see</a></p></li></ul></div></div>"
      "</div></body></html>";
  EXPECT_EQ(html_to_markdown(chapter),
            "## Chapter 3. Logs\n\nRead [Table 3.1](#chapter-3-logs \"Table 3.1\") with `logcheck`.\n\n"
            "**Table 3.1. Levels**\n\n| Level | Name |\n| --- | --- |\n" +
                golden_rows +
                "\n### 3\\.2. Rotation\n\n```\nlogrotate -f /etc/x.conf\n  --verbose\n```\n\n"
                "- one\n- two, [see](#32-rotation)\n");
}

TEST(HtmlToMarkdown, TargetsCanBeRewritten) {
  Budget budget;
  HtmlOptions options;
  options.rewrite_target = [](std::string_view target, bool image) {
    return target == "drop.png" ? std::string() : (image ? "img/" : "doc/") + std::string(target);
  };
  EXPECT_EQ(html_to_markdown("<a href=\"c2.xhtml\">next</a> <img src=\"a.png\" alt=\"a\"><img src=\"drop.png\" alt=\"b\">",
                             budget, options),
            "[next](doc/c2.xhtml) ![a](img/a.png)b\n");
}

TEST(HtmlToMarkdown, DeepNestingIsALimitNotAHang) {
  auto nested = [](int depth, const char* open, const char* close) {
    std::string page;
    for (int i = 0; i < depth; ++i) page += open;
    page += "x";
    for (int i = 0; i < depth; ++i) page += close;
    return page;
  };
  struct Case {
    std::string html;
    const char* error;
  } cases[] = {
      // Refused before the parse, which would take minutes.
      {nested(200000, "<div>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      {nested(100000, "<b class=x>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      // A list item closes an earlier one only within its own list.
      {nested(100000, "<ul><li>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      {nested(100000, "<ol><li>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      {nested(100000, "<dl><dd>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      {nested(100000, "<dl><dt>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      // A link inside a link's list: the parser moves the list out of the
      // earlier link, which keeps the lists nested.
      {nested(10000, "<ul><li><a href=#>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      {nested(10000, "<div><a href=#>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      // A cell closes an earlier one only within its own table, an end tag
      // does not reach out of a table or an object, and "/>" does not close
      // an HTML element.
      {nested(100000, "<table><tr><td>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      {nested(100000, "<div><table><tr><td></div>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      {nested(100000, "<p><object>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      {nested(100000, "<div/>", ""), "resource limit exceeded (nesting depth): 2049, at most 256"},
      // Parsed, and stopped by the walk.
      {nested(300, "<blockquote>", "</blockquote>"), "resource limit exceeded (nesting depth): 257, at most 256"},
  };
  for (const Case& c : cases) {
    try {
      html_to_markdown(c.html);
      ADD_FAILURE() << "no error for " << c.html.substr(0, 20);
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.kind(), ConvertErrorKind::ResourceLimit);
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // Unclosed paragraphs and list items do not nest.
  std::string flat;
  for (int i = 0; i < 5000; ++i) flat += "<p>para <li>item <a href=#>link <td>cell <img src=x>";
  EXPECT_NO_THROW(html_to_markdown(flat));
  std::string rows = "<table>";
  for (int i = 0; i < 5000; ++i) rows += "<tr><td>a<td><p>b<tr><th>c";
  EXPECT_NO_THROW(html_to_markdown(rows + "</table>"));
  std::string svg = "<svg>";
  for (int i = 0; i < 5000; ++i) svg += "<path d=\"M0 0\"/><g/>";
  EXPECT_NO_THROW(html_to_markdown("<p>x</p>" + svg + "</svg>"));
}

// Shapes the estimate cannot see through: formatting elements that the
// parser reopens in every cell paragraph grow its tree with the square of
// their number. The limits stop the parse itself, in bounded time.
TEST(HtmlToMarkdown, HostileTableStopsWithinTheTimeLimit) {
  std::string page = "<table><tr><td>";
  for (int i = 0; i < 60000; ++i) page += "<b id=" + std::to_string(i) + "><p>x";
  for (auto budget : {std::chrono::milliseconds(300), std::chrono::milliseconds(2000)}) {
    Limits limits;
    limits.time_budget = budget;
    Budget spent(limits);
    auto start = std::chrono::steady_clock::now();
    try {
      html_to_markdown(page, spent);
      ADD_FAILURE() << "no error";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.kind(), ConvertErrorKind::ResourceLimit);
      EXPECT_TRUE(std::string(e.what()).starts_with("resource limit exceeded (")) << e.what();
    }
    // A generous bound: the parse is cut off, not left to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - start, budget + std::chrono::seconds(5));
  }
}

TEST(HtmlToMarkdown, TimeAndSizeLimits) {
  Limits slow;
  slow.time_budget = std::chrono::milliseconds(0);
  Budget out_of_time(slow);
  std::string page;
  for (int i = 0; i < 2000; ++i) page += "<p>para</p>";
  EXPECT_THROW(
      {
        try {
          html_to_markdown(page, out_of_time);
        } catch (const ConvertError& e) {
          EXPECT_TRUE(std::string(e.what()).starts_with("resource limit exceeded (time): ")) << e.what();
          throw;
        }
      },
      ConvertError);

  // The parser's tree counts as what the page expands to.
  Limits narrow;
  narrow.max_expanded_bytes = 1 << 20;
  Budget no_room(narrow);
  try {
    html_to_markdown(page + page + page + page + page, no_room);
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("resource limit exceeded (expanded size): ")) << e.what();
  }
  Budget room(narrow);
  EXPECT_EQ(html_to_markdown("<p>para</p><p>para</p>", room), "para\n\npara\n");

  Limits small;
  small.max_input_bytes = 10;
  Budget tight(small);
  try {
    html_to_markdown("<p>eleven...</p>", tight);
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "resource limit exceeded (input size): 16 bytes, at most 10");
  }
}

}  // namespace
}  // namespace quillnest::convert
