#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "doc/block.hpp"

namespace quillnest::md {

// Turns a block's HTML into the HTML sent to the preview; the code
// highlighter plugs in here, returning every other block's HTML unchanged.
using BlockHtmlTransform = std::function<std::string(std::string_view html)>;

// The final HTML of blocks by id. A block keeps its id exactly as long as its
// HTML stays the same, so the transform runs once per id.
class FinalHtmlCache {
 public:
  // The block's final HTML, transformed and stored on first use.
  const std::string& html_for(const Block& block, const BlockHtmlTransform& transform);

  // After an update: forgets the `changed` ids and every id no longer among
  // `blocks`.
  void prune(std::span<const std::uint64_t> changed, std::span<const Block> blocks);

  bool contains(std::uint64_t id) const { return html_.contains(id); }
  std::size_t size() const { return html_.size(); }

 private:
  std::unordered_map<std::uint64_t, std::string> html_;
};

}  // namespace quillnest::md
