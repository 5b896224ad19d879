#include "documents/highlighting.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "documents/block_list.hpp"

namespace quillnest::documents {

md::BlockHtmlTransform code_highlighter(std::shared_ptr<const render::SyntaxSet> syntaxes) {
  return [syntaxes = std::move(syntaxes)](std::string_view html) { return render::highlight_code_block(*syntaxes, html); };
}

md::BlockHtmlTransform plain_code(std::shared_ptr<const render::SyntaxSet> syntaxes) {
  return [syntaxes = std::move(syntaxes)](std::string_view html) { return render::plain_code_block(*syntaxes, html); };
}

namespace {

// HTML enough for one call of the spread work: a block this long is
// highlighted alone, shorter ones (mostly prose, handed back as it is)
// together, so that handing out the calls costs little beside them.
constexpr std::size_t kCallBytes = 16 << 10;

// Calls highlight(i) for every i below `count`, longest HTML first, so that
// no long block is left to start last.
void longest_first(const runtime::Spread& spread, std::size_t count, const std::function<std::size_t(std::size_t)>& size,
                   const std::function<void(std::size_t)>& highlight) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return size(a) > size(b); });
  std::vector<std::size_t> calls;  // where each call's stretch of `order` begins
  for (std::size_t k = 0, bytes = kCallBytes; k < count; bytes += size(order[k++])) {
    if (bytes < kCallBytes) continue;
    calls.push_back(k);
    bytes = 0;
  }
  calls.push_back(count);
  runtime::parallel_for(spread, calls.size() - 1, [&](std::size_t call) {
    for (std::size_t k = calls[call]; k < calls[call + 1]; ++k) highlight(order[k]);
  });
}

}  // namespace

std::vector<std::string> highlight_side_by_side(std::span<const DeferredBlock> blocks, const md::BlockHtmlTransform& highlight,
                                                const runtime::Spread& spread) {
  std::vector<std::string> html(blocks.size());
  longest_first(
      spread, blocks.size(), [&](std::size_t i) { return blocks[i].second.size(); },
      [&](std::size_t i) { html[i] = highlight(blocks[i].second); });
  return html;
}

DeferredCode highlight_listed_blocks(const md::Document& doc, HtmlCache& cache, const md::BlockHtmlTransform& highlight,
                                     const md::BlockHtmlTransform& plain, const runtime::Spread& spread) {
  const std::span<const md::Block> listed = listed_blocks(doc);
  std::size_t first_screen = 0;
  while (first_screen < listed.size() && first_screen < kFirstScreenBlocks &&
         listed[first_screen].line < listed.front().line + kFirstScreenLines)
    ++first_screen;
  std::vector<const md::Block*> missing;
  std::vector<bool> waits;
  DeferredCode later;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const md::Block& block = listed[i];
    if (cache.contains(block.id)) continue;
    missing.push_back(&block);
    waits.push_back(i >= first_screen && std::string_view(block.html).starts_with("<pre><code"));
    if (waits.back()) later.emplace_back(block.id, block.html);
  }
  std::vector<std::string> html(missing.size());
  longest_first(
      spread, missing.size(), [&](std::size_t i) { return missing[i]->html.size(); },
      [&](std::size_t i) { html[i] = (waits[i] ? plain : highlight)(missing[i]->html); });
  cache.reserve(cache.size() + missing.size());
  for (std::size_t i = 0; i < missing.size(); ++i) cache.emplace(missing[i]->id, std::move(html[i]));
  return later;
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
