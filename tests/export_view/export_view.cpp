// Opens an exported reading page and an exported slide deck in a real web
// view and checks what a reader sees: the table of contents follows the
// section in view, the arrow, page and space keys move through the slides,
// and a printed deck has one page per slide, with no empty page after.
// Snapshots go to the folder given as the only argument.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "export_fixtures.hpp"
#include "view_steps.hpp"

namespace export_view {
namespace {

// The text of the highlighted table-of-contents entry, or "none".
const std::string kCurrentEntry =
    "(() => { const a = document.querySelectorAll('.toc-item.is-current');"
    " return a.length === 1 ? a[0].textContent : a.length + ' highlighted'; })()";

// Scrolls without animation so that the heading whose text starts with
// `text` sits `offset` pixels below the top of the viewport.
std::string put_heading(const std::string& text, int offset) {
  // The heading's top relative to the viewport plus scrollY is its place in the document. With a
  // top of 700, a scrollY of 1000 and an offset of 80, the page scrolls to 1620 and the heading
  // ends up at 80. The text is pasted into a single-quoted script string, so it must not contain a
  // quote. If no heading matches, the script throws and the check reads an error instead of
  // 'scrolled'.
  return "(() => { const h = [...document.querySelectorAll('.blk h2, .blk h3')]"
         ".find(h => h.textContent.startsWith('" + text + "'));"
         " window.scrollTo({top: h.getBoundingClientRect().top + scrollY - " + std::to_string(offset) +
         ", behavior: 'instant'}); return 'scrolled'; })()";
}

// Where a deck stands: the address fragment and the named slide's top edge.
std::string deck_position(int slide) {
  // "#s2 0" means that the address names slide 2 and that its top edge is at the top of the
  // viewport. Rounding hides offsets of less than half a pixel.
  return "location.hash + ' ' + Math.round(document.getElementById('s" + std::to_string(slide) +
         "').getBoundingClientRect().top)";
}

// Walks the reading page from top to end and back up by a click. The steps depend on their order,
// as each starts from the scroll position the last one left.
std::vector<Step> page_steps(const std::string& page, const std::string& shots) {
  // A check runs its script again until the result matches, so a script that scrolls or clicks
  // returns its expected text at once and acts a single time. The waits matter most where the
  // right answer is the same as before: after reading on by 400 pixels, a check without a wait
  // would pass on the old highlight of section 22. The click gets 2000 ms because the page glides
  // back from its end. Its heading must then lie in the top 28 percent of the viewport, which is
  // above 224 for a height of 800.
  return {
      load("file://" + page),
      check("the first section is highlighted at start", kCurrentEntry, "第 1 节 Section 1"),
      snapshot(shots + "/page-top.png"),
      check("scroll section 10 into the band", put_heading("第 10 节", 80), "scrolled"),
      wait(500),
      check("the section in view is highlighted", kCurrentEntry, "第 10 节 Section 10"),
      snapshot(shots + "/page-section-10.png"),
      check("scroll a subsection into the band", put_heading("小节 15.1", 60), "scrolled"),
      wait(500),
      check("a subsection is highlighted as such",
            "document.querySelector('.toc-item.is-current').className + ' ' + " + kCurrentEntry,
            "toc-item toc-sub is-current 小节 15.1"),
      check("scroll section 22 into the band", put_heading("第 22 节", 40), "scrolled"),
      wait(500),
      check("section 22 is highlighted", kCurrentEntry, "第 22 节 Section 22"),
      check("the long list scrolled itself to show the highlighted entry",
            "(() => { const l = document.querySelector('.doc-toc'), a = l.querySelector('.is-current');"
            " const lr = l.getBoundingClientRect(), ar = a.getBoundingClientRect();"
            " return [l.scrollHeight > l.clientHeight, l.scrollTop > 0, ar.top >= lr.top && ar.bottom <= lr.bottom,"
            " scrollY > 0].join(); })()",
            "true,true,true,true"),
      snapshot(shots + "/page-section-22.png"),
      check("read on past the heading", "(() => { window.scrollBy({top: 400, behavior: 'instant'}); return 'ok'; })()",
            "ok"),
      wait(500),
      check("inside a long section the highlight stays on its heading", kCurrentEntry, "第 22 节 Section 22"),
      check("scroll to the end",
            "(() => { window.scrollTo({top: document.documentElement.scrollHeight, behavior: 'instant'});"
            " return 'ok'; })()",
            "ok"),
      wait(500),
      check("at the end the short last section is highlighted", kCurrentEntry, "结尾 The end"),
      check("click the entry of section 3",
            "(() => { [...document.querySelectorAll('.toc-item')].find(a => a.textContent.startsWith('第 3 节'))"
            ".click(); return 'clicked'; })()",
            "clicked"),
      wait(2000),
      check("after the glide the clicked section is highlighted", kCurrentEntry, "第 3 节 Section 3"),
      check("the page jumped to that section",
            "(() => { const h = [...document.querySelectorAll('.blk h2')].find(h => h.textContent.startsWith('第 3 节'));"
            " const top = h.getBoundingClientRect().top; return String(top >= 0 && top < innerHeight * 0.28); })()",
            "true"),
      snapshot(shots + "/page-after-click.png"),
  };
}

// Slide 2's list sits as far from the header as from the footer.
const std::string kCentred =
    "(() => { const b = document.querySelector('#s2 .sl-body').getBoundingClientRect();"
    " const first = document.querySelector('#s2 .sl-body > :first-child').getBoundingClientRect();"
    " const last = document.querySelector('#s2 .sl-body > :last-child').getBoundingClientRect();"
    " return String(first.top - b.top > 40 && Math.abs((first.top - b.top) - (b.bottom - last.bottom)) < 3); })()";

// Slide 3's heading lies below the header line, and the rest scrolls inside
// the body, which ends above the footer line.
const std::string kLongSlide =
    "(() => { const s = document.getElementById('s3'), body = s.querySelector('.sl-body');"
    " const head = s.querySelector('.sl-top').getBoundingClientRect();"
    " const foot = s.querySelector('.sl-bot').getBoundingClientRect();"
    " const b = body.getBoundingClientRect(), h = body.querySelector('h2').getBoundingClientRect();"
    " return [h.top >= head.bottom, body.scrollHeight > body.clientHeight + 20, b.bottom <= foot.top].join(); })()";

// Goes from the cover to slides 2 and 3, back to 2, stays there for a key with control held, then
// takes four spaces to slide 6, stays there for a fifth, and returns to 5. Printing comes last and
// expects as many pages as there are slides, so an empty page at the end would show up as 7.
std::vector<Step> deck_steps(const std::string& deck, const std::string& shots) {
  // Milliseconds between a key and the next step. The next key then starts from a settled slide,
  // and the checks that nothing moved have given a wrong move time to show; without the wait they
  // would pass at once on the old position.
  const unsigned glide = 1200;
  // The check for the end of the deck allows 4 pixels: if the document were 4800 high and the
  // viewport 800, a scrollY of 3996 or more would pass.
  return {
      load("file://" + deck),
      check("six slides, the first one the cover",
            "[...document.querySelectorAll('.slide')].map(s => s.id + (s.classList.contains('cover') ? '*' : ''))"
            ".join()",
            "s1*,s2,s3,s4,s5,s6"),
      snapshot(shots + "/deck-cover.png"),
      key(GDK_KEY_Right),
      wait(glide),
      check("the right arrow moves to slide 2", deck_position(2), "#s2 0"),
      check("a slide that fits keeps its content centred", kCentred, "true"),
      snapshot(shots + "/deck-slide-2.png"),
      key(GDK_KEY_Page_Down),
      wait(glide),
      check("page down moves to slide 3", deck_position(3), "#s3 0"),
      check("a slide too long for its body starts under the header and scrolls within the slide", kLongSlide,
            "true,true,true"),
      snapshot(shots + "/deck-long-slide.png"),
      key(GDK_KEY_Left),
      wait(glide),
      check("the left arrow moves back to slide 2", deck_position(2), "#s2 0"),
      key(GDK_KEY_Right, GDK_CONTROL_MASK),
      wait(glide),
      check("a key with control held is left alone", deck_position(2), "#s2 0"),
      key(GDK_KEY_space),
      wait(glide),
      key(GDK_KEY_space),
      wait(glide),
      key(GDK_KEY_space),
      wait(glide),
      key(GDK_KEY_space),
      wait(glide),
      check("the space bar reaches the last slide", "location.hash", "#s6"),
      key(GDK_KEY_space),
      wait(glide),
      check("the space bar on the last slide stays there", "location.hash + ' ' + (innerHeight + scrollY >= "
            "document.documentElement.scrollHeight - 4)", "#s6 true"),
      snapshot(shots + "/deck-last.png"),
      key(GDK_KEY_Page_Up),
      wait(glide),
      check("page up from the last slide moves to slide 5", deck_position(5), "#s5 0"),
      print_to_pdf(shots + "/deck.pdf", "6"),
  };
}

}  // namespace
}  // namespace export_view

// Exits with 0 when every step passed, 1 when some failed and 2 for wrong usage.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder for the pages and snapshots>\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  std::string folder = argv[1];
  std::string page = export_view::write_document_page(folder);
  std::string deck = export_view::write_deck(folder);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The size decides what the layout checks see, such as whether the contents list and slide 3
  // overflow, so changing it can change their results.
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The view must be shown before the walk starts, because key steps are sent to its GDK window.
  gtk_widget_show_all(window);

  // Both walks run in one view; the deck's own load step replaces the reading page.
  std::vector<export_view::Step> steps = export_view::page_steps(page, folder);
  for (export_view::Step& step : export_view::deck_steps(deck, folder)) steps.push_back(std::move(step));
  int failures = export_view::run_steps(GTK_WINDOW(window), view, std::move(steps));
  std::printf("%d failed\n", failures);
  // The count is not used as the exit status, since a status keeps just its low eight bits and 256
  // failures would read as success.
  return failures == 0 ? 0 : 1;
}
