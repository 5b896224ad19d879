#include "doc/final_html.hpp"

#include <unordered_set>

namespace quillnest::md {

const std::string& FinalHtmlCache::html_for(const Block& block, const BlockHtmlTransform& transform) {
  auto it = html_.find(block.id);
  if (it == html_.end()) it = html_.emplace(block.id, transform(block.html)).first;
  return it->second;
}

void FinalHtmlCache::prune(std::span<const std::uint64_t> changed, std::span<const Block> blocks) {
  for (std::uint64_t id : changed) html_.erase(id);
  std::unordered_set<std::uint64_t> live;
  live.reserve(blocks.size());
  for (const Block& b : blocks) live.insert(b.id);
  std::erase_if(html_, [&](const auto& entry) { return !live.contains(entry.first); });
}

}  // namespace quillnest::md
