// Links to a place inside the document (a bookmark), which may come after
// the link, as a table of contents does: each is written with markers
// around its text while the document is read, and resolved when it has
// ended, to the anchor of the heading its place stands for, or to its
// text alone when there is none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/markdown/heading_targets.hpp"
#include "convert/markdown/rich_text.hpp"

namespace quillnest::convert {

class InternalLinks {
 public:
  // Adds to `into` a link of `text` to the place `name`.
  void add(RichText& into, const RichText& text, std::string name);
  // `shown` (Markdown) marked as a link to the place `name`.
  std::string mark(std::string_view shown, std::string name);
  // The places and headings, fed while the document is read.
  HeadingTargets& targets() { return targets_; }
  // `markdown` with every link added resolved. Its other text is UTF-8,
  // which never holds the bytes the markers are made of.
  std::string resolve(std::string_view markdown);

 private:
  HeadingTargets targets_;
  std::vector<std::string> names_;
};

}  // namespace quillnest::convert
