// The reading page, read back with an HTML parser.
#include <gtest/gtest.h>

#include <filesystem>

#include "export/export_fixture.hpp"
#include "export/html_tree.hpp"

namespace quillnest::testing {
namespace {

using DocumentPageTest = ExportTest;

struct TocRow {
  std::string css_class, href, text;
  bool operator==(const TocRow&) const = default;
};

std::vector<TocRow> toc_rows(const HtmlTree& tree) {
  std::vector<TocRow> rows;
  for (const GumboNode* a : tree.all("a"))
    if (attribute(a, "class").starts_with("toc-item"))
      rows.push_back({attribute(a, "class"), attribute(a, "href"), text_of(a)});
  return rows;
}

std::vector<std::string> texts(const std::vector<const GumboNode*>& nodes) {
  std::vector<std::string> out;
  for (const GumboNode* n : nodes) out.push_back(text_of(n));
  return out;
}

const std::vector<std::string> kNoteBlocks = {
    "<h1 id=\"t\">Q<em>4</em> plan</h1>",
    "<h2>A &amp;lt; B</h2>",
    "<h2></h2>",
    "<p><img src=\"./images/a.png\" alt=\"a\"><img src=\"data:image/png;base64,AAAA\"><img data-src=\"images/b.png\"></p>",
    "<blockquote><h2>Quoted</h2><h3>Sub</h3><h2>Second</h2></blockquote>",
    "<h4>Deep</h4>",
    "<p>abcd</p>",
};

TEST_F(DocumentPageTest, PageHasItsPartsInOrder) {
  Payload payload;
  payload.page_css = ".measure{color:#123}";
  payload.blocks = kNoteBlocks;
  Exported page = export_ok(payload);
  HtmlTree tree(page.text);

  EXPECT_TRUE(page.text.starts_with("<!doctype html>\n"));
  EXPECT_TRUE(page.text.ends_with("</html>\n"));
  const GumboNode* html = tree.all("html").at(0);
  EXPECT_EQ(attribute(html, "lang"), "zh-CN");
  EXPECT_EQ(attribute(html, "data-theme"), "light");
  const GumboNode* head = tree.all("head").at(0);
  EXPECT_EQ(outline(head), "meta meta title style style");
  EXPECT_EQ(attribute(child_elements(head)[0], "charset"), "utf-8");
  EXPECT_EQ(attribute(child_elements(head)[1], "content"), "width=device-width, initial-scale=1");
  EXPECT_EQ(text_of(child_elements(head)[3]), ".measure{color:#123}");
  EXPECT_NE(text_of(child_elements(head)[4]).find(".doc-toc"), std::string::npos);

  const GumboNode* body = tree.all("body").at(0);
  EXPECT_EQ(outline(body), "div.doc-shell script");
  EXPECT_NE(text_of(child_elements(body)[1]).find("IntersectionObserver"), std::string::npos);
  EXPECT_EQ(outline(tree.first_with_class("doc-shell")), "header.doc-head div.doc-layout footer.doc-foot");
  EXPECT_EQ(outline(tree.first_with_class("doc-head")), "h1.doc-title div.doc-meta");
  EXPECT_EQ(outline(tree.first_with_class("doc-layout")), "nav.doc-toc article.measure.pv-github");

  // Markup inside the heading is gone from the title; the text is escaped again.
  EXPECT_EQ(text_of(tree.all("title").at(0)), "Q4 plan");
  EXPECT_EQ(text_of(tree.first_with_class("doc-title")), "Q4 plan");
  auto meta = texts(child_elements(tree.first_with_class("doc-meta")));
  ASSERT_EQ(meta.size(), 4u);
  EXPECT_EQ(meta[0], "GitHub");
  EXPECT_TRUE(meta[1].starts_with("导出于 20")) << meta[1];
  EXPECT_EQ(meta[2], "· 约 21 字");
  EXPECT_EQ(meta[3], "· 由 QuillNest 导出");
  EXPECT_EQ(attribute(child_elements(tree.first_with_class("doc-meta"))[0], "class"), "doc-badge");

  EXPECT_EQ(toc_rows(tree), (std::vector<TocRow>{{"toc-item", "#b1", "A &lt; B"},
                                                 {"toc-item", "#b2", ""},
                                                 {"toc-item", "#b4", "Quoted"},
                                                 {"toc-item toc-sub", "#b4", "Sub"}}));
  EXPECT_EQ(text_of(child_elements(tree.first_with_class("doc-toc"))[0]), "目录");
  EXPECT_NE(page.text.find(">A &amp;lt; B</a>"), std::string::npos);

  // Each block sits in its own div, its HTML byte for byte.
  auto blocks = tree.with_class("blk");
  ASSERT_EQ(blocks.size(), kNoteBlocks.size());
  for (size_t i = 0; i < kNoteBlocks.size(); ++i) {
    EXPECT_EQ(attribute(blocks[i], "id"), "b" + std::to_string(i));
    std::string div = "<div id=\"b" + std::to_string(i) + "\" class=\"blk\">" + kNoteBlocks[i] + "</div>";
    EXPECT_NE(page.text.find(div), std::string::npos) << div;
  }
  EXPECT_EQ(text_of(tree.first_with_class("doc-foot")), "由 QuillNest 导出 · 自包含 HTML · 沿用预览风格「GitHub」");
}

TEST_F(DocumentPageTest, AnswersPathBytesAndSortedWarningsAndLogsThem) {
  Payload payload;
  payload.blocks = kNoteBlocks;
  payload.blocks.push_back("<p><img src=\"images/a.png\"><IMG src=\"images/c.png\"><img src='images/d.png'></p>");
  ipc::Answer answer = invoke(payload);
  ASSERT_TRUE(answer.ok) << answer.body;
  std::string path = out_dir_ + "/plan.html";
  auto bytes = std::filesystem::file_size(path);
  EXPECT_EQ(answer.body, "{\"path\":\"" + path + "\",\"bytes\":" + std::to_string(bytes) +
                             ",\"warnings\":[\"图片未就位: images/a.png\",\"图片未就位: images/b.png\"]}");
  EXPECT_EQ(log_messages(), (std::vector<std::string>{
                                "WARN |图片未就位: images/a.png",
                                "WARN |图片未就位: images/b.png",
                                "INFO |导出完成: " + path + " (" + std::to_string(bytes) + " bytes, 2 条警告)",
                            }));
}

TEST_F(DocumentPageTest, EmptyNoteGivesBarePage) {
  Payload payload;
  payload.path = "/notes/空白.md";
  Exported page = export_ok(payload);
  HtmlTree tree(page.text);
  EXPECT_EQ(page.path, out_dir_ + "/空白.html");
  EXPECT_EQ(page.bytes, page.text.size());
  EXPECT_TRUE(page.warnings.empty());
  EXPECT_EQ(text_of(tree.all("title").at(0)), "空白");
  EXPECT_EQ(outline(tree.first_with_class("doc-layout")), "article.measure.pv-github");
  EXPECT_TRUE(child_elements(tree.all("article").at(0)).empty());
  EXPECT_EQ(text_of(child_elements(tree.first_with_class("doc-meta"))[2]), "· 约 0 字");
  EXPECT_EQ(outline(tree.all("head").at(0)), "meta meta title style");  // no page CSS
}

TEST_F(DocumentPageTest, StyleNameAndArticleClass) {
  struct Case {
    std::string style_id, style_name, article_class, badge;
  };
  const Case cases[] = {
      {"github", "  GitHub ", "measure pv-github", "GitHub"},
      {"", "   ", "measure", "经典"},
      {" \t", "", "measure", "经典"},
      {"a-1", "<b>&\"x\"", "measure pv-a-1", "<b>&\"x\""},
      // Only catalogue-shaped ids reach the attribute.
      {"GitHub", "x", "measure", "x"},
      {"x\" onclick=\"alert(1)", "x", "measure", "x"},
      {"github extra", "x", "measure", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style_id);
    std::filesystem::remove_all(out_dir_);
    Payload payload;
    payload.style_id = c.style_id;
    payload.style_name = c.style_name;
    Exported page = export_ok(payload);
    HtmlTree tree(page.text);
    const GumboNode* article = tree.all("article").at(0);
    EXPECT_EQ(attribute(article, "class"), c.article_class);
    EXPECT_EQ(article->v.element.attributes.length, 1u);
    EXPECT_EQ(text_of(tree.first_with_class("doc-badge")), c.badge);
    EXPECT_EQ(text_of(tree.first_with_class("doc-foot")), "由 QuillNest 导出 · 自包含 HTML · 沿用预览风格「" + c.badge + "」");
  }
}

TEST_F(DocumentPageTest, PageCssCannotCloseItsStyleElement) {
  struct Case {
    std::string css;
    std::vector<std::string> head_styles;  // texts of the style elements before the built-in one
  };
  const Case cases[] = {
      {" \n\t", {}},
      {" p{margin:0} ", {" p{margin:0} "}},
      {"a{}</STYLE><script>window.bad=1</script>b{}", {"a{}<\\/STYLE><script>window.bad=1</script>b{}"}},
      {"p::after{content:\"</style >\"}</sTyLe", {"p::after{content:\"<\\/style >\"}<\\/sTyLe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    std::filesystem::remove_all(out_dir_);
    Payload payload;
    payload.page_css = c.css;
    Exported page = export_ok(payload);
    HtmlTree tree(page.text);
    EXPECT_EQ(tree.all("script").size(), 1u);
    auto styles = tree.all("style");
    ASSERT_EQ(styles.size(), c.head_styles.size() + 1);
    for (size_t i = 0; i < c.head_styles.size(); ++i) EXPECT_EQ(text_of(styles[i]), c.head_styles[i]);
    EXPECT_EQ(outline(tree.all("body").at(0)), "div.doc-shell script");
  }
}

}  // namespace
}  // namespace quillnest::testing
