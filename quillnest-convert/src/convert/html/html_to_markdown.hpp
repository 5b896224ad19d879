// HTML to Markdown: headings, paragraphs, emphasis, links, images, lists,
// tables as pipe tables, code blocks with their language and block quotes.
// Scripts, styles, frames, embedded objects and form controls are dropped;
// nothing of the page reaches the output as raw HTML, and links or images
// whose target would run script are kept as their text only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "convert/limits.hpp"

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
};

// The anchors of a page's headings, as in-note links name them: the one
// each id of the page stands for, and the first heading's.
struct PageAnchors {
  std::map<std::string, std::string, std::less<>> by_id;
  std::string first;
};

// Throws ConvertError: a resource limit of `budget`, or a page the HTML
// parser gives no tree for. The text is UTF-8 (invalid bytes read as U+FFFD).
std::string html_to_markdown(std::string_view html, Budget& budget, const HtmlOptions& options = {});
// The anchors alone, for links into the page from another one.
PageAnchors html_anchors(std::string_view html, Budget& budget, const HtmlOptions& options = {});
// With the default limits and options.
std::string html_to_markdown(std::string_view html);

}  // namespace quillnest::convert
