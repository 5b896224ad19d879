#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/block_html.hpp"
#include "doc/markdown_options.hpp"

namespace quillnest::md {

// The figure form of a paragraph that holds nothing but one image with a
// title (the title becomes its caption), or nothing for any other HTML.
std::optional<std::string> figure_html(std::string_view html);

// render_blocks_html, with every paragraph of one titled image turned into
// a figure when `figures` is on.
std::optional<std::vector<RenderedBlock>> figure_rule(const MarkdownOptions& options, bool figures,
                                                      std::string_view text, std::uint64_t from = 0,
                                                      std::uint64_t to = kTextEnd,
                                                      const SideBySide& side_by_side = one_after_another);

}  // namespace quillnest::md
