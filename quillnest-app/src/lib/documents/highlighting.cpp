#include "documents/highlighting.hpp"

#include <algorithm>
#include <vector>

#include "documents/block_list.hpp"

namespace quillnest::documents {

md::BlockHtmlTransform code_highlighter(const OpenDocument& document) {
  return [syntaxes = document.syntax_set](std::string_view html) { return render::highlight_code_block(*syntaxes, html); };
}

void highlight_listed_blocks(const md::Document& doc, HtmlCache& cache, const md::BlockHtmlTransform& highlight,
                             const runtime::Spread& spread) {
  std::vector<const md::Block*> missing;
  for (const md::Block& block : listed_blocks(doc))
    if (!cache.contains(block.id)) missing.push_back(&block);
  // Longest first, so that no long block is left to start last.
  std::vector<std::size_t> order(missing.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return missing[a]->html.size() > missing[b]->html.size(); });
  std::vector<std::string> html(missing.size());
  runtime::parallel_for(spread, missing.size(), [&](std::size_t k) {
    const std::size_t i = order[k];
    html[i] = highlight(missing[i]->html);
  });
  cache.reserve(cache.size() + missing.size());
  for (std::size_t i = 0; i < missing.size(); ++i) cache.emplace(missing[i]->id, std::move(html[i]));
}

const std::string& dark_highlight_css(const render::ThemeSet& themes) {
  static const std::string css = render::theme_css(themes, "base16-ocean.dark");
  return css;
}

const std::string& light_highlight_css(const render::ThemeSet& themes) {
  static const std::string css = render::theme_css(themes, "InspiredGitHub");
  return css;
}

}  // namespace quillnest::documents
