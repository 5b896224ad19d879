#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/markdown_options.hpp"

namespace quillnest::md {

// How a rendered top-level block may reach into the text after it.
enum class BlockKind : std::uint8_t {
  Plain = 0,         // anything else, and a fenced code block with its closing fence
  OpenFence = 1,     // a fenced code block that runs to the end of the text
  IndentedCode = 2,
  List = 3,
  HtmlBlock = 4,     // an HTML block that only its own end marker closes
  Quote = 5,
};

// One top-level node rendered alone; offsets are into the rendered text.
struct RenderedBlock {
  std::string html;
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // exclusive: just past the block's last non-blank byte
  BlockKind kind = BlockKind::Plain;

  friend bool operator==(const RenderedBlock&, const RenderedBlock&) = default;
};

// Parses `text` once and renders every top-level node on its own, in text
// order. Gives nothing when the parser reports a node without a position.
std::optional<std::vector<RenderedBlock>> render_blocks_html(std::string_view text,
                                                             const MarkdownOptions& options);

}  // namespace quillnest::md
