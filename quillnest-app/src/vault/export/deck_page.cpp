/*
 * Writes a note's blocks as a page of slides. write_deck_body first has cut_slides group the block
 * indices, then write_slide prints one section per group, and the script closes the page. Slides
 * hold indices, not HTML, so both steps need the same unchanged blocks vector.
 */
#include "vault/export/deck_page.hpp"

#include <cstdint>
#include <cstdio>
#include <string>

#include "vault/export/page_assets.hpp"
#include "vault/white_space.hpp"

namespace quillnest::vault {

namespace {

// "№07 / 12": both numbers with at least two digits.
std::string slide_counter(std::size_t n, std::size_t total) {
  // 64 bytes are enough: the sign takes 3 in UTF-8, two 64-bit numbers at most 20 digits each, the
  // separator 3 and the terminator 1, 47 in all.
  char text[64];
  std::snprintf(text, sizeof text, "№%02zu / %02zu", n, total);
  return text;
}

void write_slide(PageWriter& out, const Slide& slide, std::size_t n, std::size_t total,
                 std::string_view escaped_title, std::string_view date, const std::vector<ExportBlock>& blocks) {
  std::string counter = slide_counter(n, total);
  out.put(n == 1 ? "<section class=\"slide cover\" id=\"s" : "<section class=\"slide\" id=\"s");
  out.put(std::uint64_t{n});
  out.put("\">\n<header class=\"sl-top\"><span>");
  out.put(escaped_title);
  out.put("</span><span>");
  out.put(counter);
  out.put("</span><span>");
  out.put(date);
  out.put("</span></header>\n<div class=\"sl-body\">");
  for (std::size_t k = 0; k < slide.size(); ++k) {
    if (k > 0) out.put("\n");
    out.put(blocks[slide[k]].html);
  }
  out.put("</div>\n<footer class=\"sl-bot\"><span>QUILL NEST</span><span>");
  out.put(counter);
  out.put("</span></footer>\n</section>\n");
}

}  // namespace

std::vector<Slide> cut_slides(const std::vector<ExportBlock>& blocks) {
  std::vector<Slide> slides;
  // Set by a break and used up by the next block, so breaks in a row, at the start or at the end
  // make no empty slide: h1, p, hr, hr, p gives {0, 1} and {4}.
  bool after_break = false;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // Only the start matters; trimming the end too changes no prefix test.
    std::string_view html = trim_white_space(blocks[i].html);
    if (html.starts_with("<hr")) {
      after_break = true;
      continue;
    }
    // The empty test must come first, because back() below needs a slide even when the note opens
    // with a plain paragraph.
    if (slides.empty() || after_break || html.starts_with("<h1") || html.starts_with("<h2"))
      slides.emplace_back();
    slides.back().push_back(i);
    after_break = false;
  }
  return slides;
}

void write_deck_body(PageWriter& out, std::string_view escaped_title, std::string_view date,
                     const std::vector<ExportBlock>& blocks) {
  std::vector<Slide> slides = cut_slides(blocks);
  out.put("<body>\n<div class=\"deck\">\n");
  for (std::size_t n = 1; n <= slides.size(); ++n)
    write_slide(out, slides[n - 1], n, slides.size(), escaped_title, date, blocks);
  out.put("</div>\n<script>");
  out.put(kDeckScript);
  out.put("</script>\n</body>\n</html>\n");
}

}  // namespace quillnest::vault
