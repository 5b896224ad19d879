#include "doc/render_full.hpp"

#include "doc/definition_context.hpp"
#include "doc/figure_rule.hpp"
#include "line_index/line_index.hpp"

namespace quillnest::md {

std::vector<std::uint64_t> render_full(Document& doc, std::string_view text, const SideBySide& side_by_side) {
  std::vector<RenderedBlock> items =
      figure_rule(doc.options, doc.figures, text, 0, kTextEnd, side_by_side).value_or(std::vector<RenderedBlock>{});
  const LineIndex index = build_line_index(text);
  const std::vector<Block> old = std::move(doc.blocks);
  doc.blocks.clear();

  std::vector<std::uint64_t> fresh;
  std::size_t c = 0;
  const auto old_html_is = [&](std::size_t at, const std::string& html) {
    return at < old.size() && old[at].html == html;
  };
  std::vector<Block> blocks;
  blocks.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    RenderedBlock& item = items[i];
    std::uint64_t id;
    if (old_html_is(c, item.html)) {
      id = old[c].id;
      c += 1;
    } else if (old_html_is(c + 1, item.html)) {
      id = old[c + 1].id;
      c += 2;
    } else {
      id = doc.next_id++;
      fresh.push_back(id);
      const bool inserted_before_old = i + 1 < items.size() && old_html_is(c, items[i + 1].html);
      if (c < old.size() && !inserted_before_old) c += 1;
    }
    blocks.push_back(Block{std::move(item.html), id, item.start, item.end, line_of(index, item.start)});
  }
  doc.blocks = std::move(blocks);
  doc.definitions = definition_sources(text, items, 0, 0, true);
  doc.text.assign(text);
  return fresh;
}

}  // namespace quillnest::md
