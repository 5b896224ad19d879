#include "documents/highlighting.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "doc/fence_guess.hpp"
#include "documents/block_list.hpp"

namespace quillnest::documents {

md::BlockHtmlTransform code_highlighter(std::shared_ptr<const render::SyntaxSet> syntaxes) {
  return [syntaxes = std::move(syntaxes)](std::string_view html) { return render::highlight_code_block(*syntaxes, html); };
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

HighlightedAhead highlight_ahead(std::string_view text, const md::BlockHtmlTransform& highlight,
                                 const runtime::Spread& spread) {
  const std::vector<std::string> guesses = md::guess_fenced_code_html(text);
  std::vector<std::string> html(guesses.size());
  longest_first(
      spread, guesses.size(), [&](std::size_t i) { return guesses[i].size(); },
      [&](std::size_t i) { html[i] = highlight(guesses[i]); });
  HighlightedAhead ahead;
  ahead.reserve(guesses.size());
  for (std::size_t i = 0; i < guesses.size(); ++i) ahead.emplace(guesses[i], std::move(html[i]));
  return ahead;
}

void highlight_listed_blocks(const md::Document& doc, HtmlCache& cache, const md::BlockHtmlTransform& highlight,
                             const runtime::Spread& spread, const HighlightedAhead& ahead) {
  std::vector<const md::Block*> missing;
  for (const md::Block& block : listed_blocks(doc))
    if (!cache.contains(block.id)) missing.push_back(&block);
  cache.reserve(cache.size() + missing.size());
  std::erase_if(missing, [&](const md::Block* block) {
    const auto made = ahead.find(block->html);
    if (made == ahead.end()) return false;
    cache.emplace(block->id, made->second);
    return true;
  });
  std::vector<std::string> html(missing.size());
  longest_first(
      spread, missing.size(), [&](std::size_t i) { return missing[i]->html.size(); },
      [&](std::size_t i) { html[i] = highlight(missing[i]->html); });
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
