// The block list the page receives (in the open answer and in every
// blocks-updated event), written by hand: it is one entry per block on
// every keystroke.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/document.hpp"
#include "doc/final_html.hpp"
#include "documents/open_document.hpp"

namespace quillnest::documents {

// Which listed blocks carry their HTML.
class BlockFilter {
 public:
  static BlockFilter every_block() { return BlockFilter(std::nullopt); }
  static BlockFilter only(std::vector<std::uint64_t> ids);

  bool fills(std::uint64_t id) const;

 private:
  explicit BlockFilter(std::optional<std::vector<std::uint64_t>> ids) : ids_(std::move(ids)) {}
  std::optional<std::vector<std::uint64_t>> ids_;  // sorted
};

// The blocks the page is sent: those that start at or after the front matter.
std::span<const md::Block> listed_blocks(const md::Document& doc);

// Appends a JSON array with {id, start, end, line, html} for every block of
// `blocks`, in order. A filled block's html is its final HTML from `cache`,
// made by `highlight` and stored there on a miss; the others have html
// null. Gives the filled ids in list order.
std::vector<std::uint64_t> write_block_entries(std::string& out, std::span<const md::Block> blocks,
                                               const BlockFilter& filter, HtmlCache& cache,
                                               const md::BlockHtmlTransform& highlight);

// The same for every block of `doc` that starts at or after its front matter.
std::vector<std::uint64_t> write_block_list(std::string& out, const md::Document& doc, const BlockFilter& filter,
                                            HtmlCache& cache, const md::BlockHtmlTransform& highlight);

}  // namespace quillnest::documents
