#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/markdown_options.hpp"
#include "doc/side_by_side.hpp"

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
  // The lines above a table's header row, which the parser hands back as a
  // paragraph of their own.
  bool above_table = false;

  friend bool operator==(const RenderedBlock&, const RenderedBlock&) = default;
};

inline constexpr std::uint64_t kTextEnd = std::numeric_limits<std::uint64_t>::max();

// Parses `text` once and renders every top-level node on its own, in text
// order. Gives nothing when the parser reports a node without a position.
// Only the nodes that begin in [from, to) are rendered, with offsets from
// `from`: the text around them is parsed with them (for the definitions it
// holds) but shows nothing. The nodes are rendered by `side_by_side`; the
// result is the same however it spreads them.
std::optional<std::vector<RenderedBlock>> render_blocks_html(std::string_view text, const MarkdownOptions& options,
                                                             std::uint64_t from = 0, std::uint64_t to = kTextEnd,
                                                             const SideBySide& side_by_side = one_after_another);

}  // namespace quillnest::md
