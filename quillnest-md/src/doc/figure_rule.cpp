#include "doc/figure_rule.hpp"

#include "doc/unicode.hpp"

namespace quillnest::md {

std::optional<std::string> figure_html(std::string_view html) {
  const bool had_newline = html.ends_with('\n');
  std::string_view body = had_newline ? html.substr(0, html.size() - 1) : html;
  if (!body.starts_with("<p>") || !body.ends_with("</p>") || body.size() < 7) return std::nullopt;
  const std::string_view content = trim_white_space(body.substr(3, body.size() - 7));
  if (content.size() < 7 || !content.starts_with("<img ") || !content.ends_with("/>")) return std::nullopt;
  const std::string_view attributes = content.substr(5, content.size() - 7);
  if (attributes.find("<img") != std::string_view::npos) return std::nullopt;

  constexpr std::string_view kTitle = " title=\"";
  const std::size_t opener = attributes.find(kTitle);
  if (opener == std::string_view::npos) return std::nullopt;
  const std::size_t from = opener + kTitle.size();
  const std::size_t to = attributes.find('"', from);
  if (to == std::string_view::npos) return std::nullopt;

  std::string out = "<figure><img ";
  out += attributes;
  out += "/><figcaption>";
  out += attributes.substr(from, to - from);
  out += "</figcaption></figure>";
  if (had_newline) out += '\n';
  return out;
}

std::optional<std::vector<RenderedBlock>> figure_rule(const MarkdownOptions& options, bool figures,
                                                      std::string_view text, std::uint64_t from, std::uint64_t to,
                                                      const SideBySide& side_by_side) {
  std::optional<std::vector<RenderedBlock>> blocks = render_blocks_html(text, options, from, to, side_by_side);
  if (!blocks || !figures) return blocks;
  for (RenderedBlock& b : *blocks) {
    if (std::optional<std::string> figure = figure_html(b.html)) b.html = std::move(*figure);
  }
  return blocks;
}

}  // namespace quillnest::md
