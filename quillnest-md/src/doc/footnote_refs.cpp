#include "doc/footnote_refs.hpp"

#include <string>
#include <string_view>

#include "doc/brackets.hpp"

namespace quillnest::md {
namespace {

constexpr std::string_view kOpen = "<sup class=\"footnote-ref\"><a href=\"";
constexpr std::string_view kClose = "</a></sup>";

struct Reference {
  std::string_view html;  // the whole reference
  std::string_view href;  // names the note, whatever its number
};

void collect(std::string_view html, std::vector<Reference>& out) {
  for (std::size_t at = html.find(kOpen); at != std::string_view::npos; at = html.find(kOpen, at + 1)) {
    const std::size_t href = at + kOpen.size();
    const std::size_t quote = html.find('"', href);
    const std::size_t close = quote == std::string_view::npos ? quote : html.find(kClose, quote);
    if (close == std::string_view::npos) return;
    const std::size_t end = close + kClose.size();
    out.push_back(Reference{html.substr(at, end - at), html.substr(href, quote - href)});
  }
}

// The text of every innermost pair of brackets that begins with "^", in order.
std::vector<std::string_view> footnote_labels(std::string_view text) {
  std::vector<std::string_view> labels;
  for_each_bracketed(text, [&](std::string_view label) {
    if (label.starts_with('^')) labels.push_back(label);
  });
  return labels;
}

}  // namespace

bool same_footnote_references(std::string_view before, std::string_view after) {
  if (before.find("[^") == std::string_view::npos && after.find("[^") == std::string_view::npos) return true;
  const std::vector<std::string_view> labels = footnote_labels(before);
  if (labels != footnote_labels(after)) return false;
  return labels.empty() || (before.find("![") == std::string_view::npos && after.find("![") == std::string_view::npos);
}

bool restore_footnote_numbers(std::span<const Block> old, std::vector<RenderedBlock>& fresh) {
  std::vector<Reference> before;
  for (const Block& b : old) collect(b.html, before);
  std::vector<Reference> after;
  std::vector<std::size_t> counts;  // references per fresh block
  for (const RenderedBlock& b : fresh) {
    const std::size_t had = after.size();
    collect(b.html, after);
    counts.push_back(after.size() - had);
  }
  if (before.size() != after.size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i].href != after[i].href) return false;
  }
  if (after.empty()) return true;

  std::size_t next = 0;
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    if (counts[k] == 0) continue;
    const std::string_view html = fresh[k].html;
    std::string restored;
    restored.reserve(html.size() + 16);
    std::size_t copied = 0;
    for (std::size_t j = 0; j < counts[k]; ++j, ++next) {
      const std::size_t at = static_cast<std::size_t>(after[next].html.data() - html.data());
      restored.append(html.substr(copied, at - copied));
      restored.append(before[next].html);
      copied = at + after[next].html.size();
    }
    restored.append(html.substr(copied));
    fresh[k].html = std::move(restored);
  }
  return true;
}

}  // namespace quillnest::md
