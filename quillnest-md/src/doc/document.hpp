#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doc/block.hpp"
#include "doc/definitions.hpp"
#include "doc/markdown_options.hpp"

namespace quillnest::md {

// The Markdown state of one open document: the text as of the last render and
// the blocks that describe it. `next_id` only grows, so no id is given twice.
struct Document {
  std::string text;
  std::vector<Block> blocks;
  MarkdownOptions options;
  std::uint64_t next_id = 0;
  bool figures = true;  // a paragraph holding one titled image becomes a figure
  // The stretches of `text` that may define link references or footnotes,
  // in text order, so that a region can be rendered with the definitions
  // it refers to.
  std::vector<DefinitionSource> definitions;
};

}  // namespace quillnest::md
