// The slide deck: cutting, counters and page structure.
#include <gtest/gtest.h>

#include "export/export_fixture.hpp"
#include "export/html_tree.hpp"
#include "vault/export/deck_page.hpp"

namespace quillnest::testing {
namespace {

using DeckPageTest = ExportTest;

std::vector<vault::ExportBlock> blocks_of(const std::vector<std::string>& htmls) {
  std::vector<vault::ExportBlock> blocks;
  for (const std::string& html : htmls) blocks.push_back({html});
  return blocks;
}

TEST(CutSlides, BreaksAndTopHeadingsStartSlides) {
  struct Case {
    std::vector<std::string> blocks;
    std::vector<vault::Slide> slides;
  };
  const Case cases[] = {
      {{"<hr>", "<p>a</p>", "<h2>b</h2>", "<p>c</p>", "<hr>", "<hr>", "<p>d</p>", "<h3>e</h3>", "<h1>f</h1>"},
       {{1}, {2, 3}, {6, 7}, {8}}},
      {{}, {}},
      {{"<hr>", " <hr/>"}, {}},
      {{"<p>a</p>", "<hr>", "<h2>b</h2>"}, {{0}, {2}}},
      {{"<p>a</p>", " \n<h2>b</h2>", "<blockquote><h1>q</h1></blockquote>", "<h4>x</h4>"}, {{0}, {1, 2, 3}}},
      {{"<h1>t</h1>", "<p>a</p>", "<hrx>"}, {{0, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(vault::cut_slides(blocks_of(c.blocks)), c.slides);
}

TEST_F(DeckPageTest, NineBlockNoteGivesFourSlides) {
  Payload payload;
  payload.theme = "swiss-deck";
  payload.style_id = "";
  payload.style_name = "";
  payload.page_css = "p{color:red}";
  payload.blocks = {"<hr>", "<p>a</p>", "<h2>b</h2>", "<p>c</p>", "<hr>", "<hr>", "<p>d</p>", "<h3>e</h3>",
                    "<h1>F &amp; G</h1>"};
  Exported deck = export_ok(payload);
  HtmlTree tree(deck.text);

  EXPECT_EQ(outline(tree.all("head").at(0)), "meta meta title style style");
  EXPECT_NE(text_of(tree.all("style").at(1)).find(".slide.cover"), std::string::npos);
  const GumboNode* body = tree.all("body").at(0);
  EXPECT_EQ(body->v.element.attributes.length, 0u);
  EXPECT_EQ(outline(body), "div.deck script");
  EXPECT_NE(text_of(child_elements(body)[1]).find("keydown"), std::string::npos);
  EXPECT_EQ(outline(tree.first_with_class("deck")), "section.slide.cover section.slide section.slide section.slide");

  auto sections = tree.all("section");
  const std::vector<std::string> bodies = {"<p>a</p>", "<h2>b</h2>\n<p>c</p>", "<p>d</p>\n<h3>e</h3>",
                                           "<h1>F &amp; G</h1>"};
  for (size_t i = 0; i < sections.size(); ++i) {
    SCOPED_TRACE(i);
    std::string n = std::to_string(i + 1);
    EXPECT_EQ(attribute(sections[i], "id"), "s" + n);
    EXPECT_EQ(outline(sections[i]), "header.sl-top div.sl-body footer.sl-bot");
    auto top = child_elements(child_elements(sections[i])[0]);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(text_of(top[0]), "F & G");  // the title on every slide
    EXPECT_EQ(text_of(top[1]), "№0" + n + " / 04");
    EXPECT_EQ(text_of(top[2]).size(), 10u);
    EXPECT_NE(deck.text.find("<div class=\"sl-body\">" + bodies[i] + "</div>"), std::string::npos);
    auto bottom = child_elements(child_elements(sections[i])[2]);
    ASSERT_EQ(bottom.size(), 2u);
    EXPECT_EQ(text_of(bottom[0]), "QUILL NEST");
    EXPECT_EQ(text_of(bottom[1]), "№0" + n + " / 04");
  }
  // None of the document page's parts.
  EXPECT_EQ(tree.first_with_class("doc-shell"), nullptr);
  EXPECT_EQ(tree.all("nav").size(), 0u);
}

TEST_F(DeckPageTest, CountersWidenPastNinetyNine) {
  Payload payload;
  payload.theme = "swiss-deck";
  for (int i = 1; i <= 120; ++i) payload.blocks.push_back("<h2>S" + std::to_string(i) + "</h2>");
  Exported deck = export_ok(payload);
  HtmlTree tree(deck.text);
  auto sections = tree.all("section");
  ASSERT_EQ(sections.size(), 120u);
  EXPECT_EQ(attribute(sections[0], "class"), "slide cover");
  EXPECT_EQ(attribute(sections[1], "class"), "slide");
  EXPECT_EQ(text_of(child_elements(child_elements(sections[6])[0])[1]), "№07 / 120");
  EXPECT_EQ(attribute(sections[99], "id"), "s100");
  EXPECT_EQ(text_of(child_elements(child_elements(sections[99])[0])[1]), "№100 / 120");
  EXPECT_EQ(text_of(child_elements(child_elements(sections[99])[2])[1]), "№100 / 120");
  EXPECT_EQ(text_of(child_elements(child_elements(sections[0])[0])[0]), "plan");  // no h1: the stem
}

TEST_F(DeckPageTest, OnlyTheExactThemeGivesADeck) {
  struct Case {
    nlohmann::ordered_json theme;
    bool deck;
  };
  const Case cases[] = {{"swiss-deck", true},  {"Swiss-Deck", false}, {" swiss-deck", false},
                        {"swiss-deck ", false}, {nullptr, false},     {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme.dump());
    Payload payload;
    payload.theme = c.theme;
    payload.blocks = {"<p>only</p>"};
    payload.dir = out_dir_ + "/" + std::to_string(&c - cases);
    HtmlTree tree(export_ok(payload).text);
    EXPECT_EQ(outline(tree.all("body").at(0)), c.deck ? "div.deck script" : "div.doc-shell script");
  }
}

TEST_F(DeckPageTest, NoteOfBreaksOnlyGivesEmptyDeck) {
  Payload payload;
  payload.theme = "swiss-deck";
  payload.blocks = {"<hr>", "<hr>"};
  HtmlTree tree(export_ok(payload).text);
  EXPECT_EQ(outline(tree.first_with_class("deck")), "");
}

}  // namespace
}  // namespace quillnest::testing
