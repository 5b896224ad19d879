// HTML to Markdown: headings, paragraphs, emphasis, links, images, lists,
// tables as pipe tables, code blocks with their language and block quotes;
// formulas (MathML) as the note's math, notes and the links to them as
// footnotes. Scripts, styles, frames, embedded objects and form controls
// are dropped;
// nothing of the page reaches the output as raw HTML, and links or images
// whose target would run script are kept as their text only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "convert/html/page_notes.hpp"
#include "convert/limits.hpp"
#include "convert/markdown/heading_targets.hpp"

namespace quillnest::convert {

struct HtmlOptions {
  // Rewrites the target of a link (`image` false) or image (`image` true),
  // e.g. to point an EPUB item's references at the note's resources. An
  // empty answer drops the link or image and keeps its text. None: targets
  // are kept as they are.
  std::function<std::string(std::string_view target, bool image)> rewrite_target;
  // The Markdown of a picture the caller keeps itself (`alt` is its plain
  // alternative text), e.g. one stored inside an EPUB; none: the image is
  // written as a reference to its target.
  std::function<std::optional<std::string>(std::string_view src, std::string_view alt)> picture;
  // The text is XHTML, also when it does not say so with an XML
  // declaration or the XHTML namespace.
  bool xhtml = false;

  // For the pages of one note read one by one (the chapters of a book).
  // First each page's outline, its headings named by `heading_names`, so
  // that every heading of the note has an anchor of its own:
  HeadingNames* heading_names = nullptr;
  // then each page with `anchors`, its outline's anchors; `notes`, the
  // notes of every page (their definitions are the caller's to write),
  // the page named `page` in them; `place`, where a link's target lies
  // among the pages. None of them: the page is a note of its own.
  const PageAnchors* anchors = nullptr;
  NoteIndex* notes = nullptr;
  std::string page;
  NoteIndex::Resolve place;
};

// What links into a page need of it: the anchors of its headings and the
// notes it holds.
struct PageOutline {
  PageAnchors anchors;
  PageNotes notes;
};

// Throws ConvertError: a resource limit of `budget`, or a page the HTML
// parser gives no tree for. The text is UTF-8 (invalid bytes read as U+FFFD).
std::string html_to_markdown(std::string_view html, Budget& budget, const HtmlOptions& options = {});
// The outline alone, for links into the page from another one.
PageOutline html_outline(std::string_view html, Budget& budget, const HtmlOptions& options = {});
// With the default limits and options.
std::string html_to_markdown(std::string_view html);

}  // namespace quillnest::convert
