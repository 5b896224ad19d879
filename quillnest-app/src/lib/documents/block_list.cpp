#include "documents/block_list.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "doc/front_matter.hpp"
#include "json/json.hpp"

namespace quillnest::documents {

namespace {

// The longest entry without its html: a comma, the keys, four 20-digit
// numbers and "null}".
constexpr std::size_t kEntryMax = 128;
// A typical entry, for reserving the list at once.
constexpr std::size_t kTypicalEntry = 64;

// A key literal; its length is known here, so the copy is a few moves.
template <std::size_t N>
char* put(char* at, const char (&literal)[N]) {
  std::memcpy(at, literal, N - 1);
  return at + N - 1;
}

char* put(char* at, std::uint64_t n) { return std::to_chars(at, at + 20, n).ptr; }

// `{"id":1,"start":0,"end":5,"line":1,"html":` for one block.
char* put_entry_head(char* at, const md::Block& block) {
  at = put(at, "{\"id\":");
  at = put(at, block.id);
  at = put(at, ",\"start\":");
  at = put(at, block.start);
  at = put(at, ",\"end\":");
  at = put(at, block.end);
  at = put(at, ",\"line\":");
  at = put(at, block.line);
  return put(at, ",\"html\":");
}

const std::string& final_html(const md::Block& block, HtmlCache& cache, const md::BlockHtmlTransform& highlight) {
  auto it = cache.find(block.id);
  if (it == cache.end()) it = cache.emplace(block.id, highlight(block.html)).first;
  return it->second;
}

}  // namespace

BlockFilter BlockFilter::only(std::vector<std::uint64_t> ids) {
  std::sort(ids.begin(), ids.end());
  return BlockFilter(std::move(ids));
}

bool BlockFilter::fills(std::uint64_t id) const {
  return !ids_ || std::binary_search(ids_->begin(), ids_->end(), id);
}

std::span<const md::Block> listed_blocks(const md::Document& doc) {
  const std::uint64_t listed_from = md::front_matter_end(doc.text);
  auto first = std::partition_point(doc.blocks.begin(), doc.blocks.end(),
                                    [&](const md::Block& b) { return b.start < listed_from; });
  return {first, doc.blocks.end()};
}

std::vector<std::uint64_t> write_block_entries(std::string& out, std::span<const md::Block> blocks,
                                               const BlockFilter& filter, HtmlCache& cache,
                                               const md::BlockHtmlTransform& highlight) {
  out.reserve(out.size() + blocks.size() * kTypicalEntry);
  std::vector<std::uint64_t> filled;
  out += '[';
  for (auto it = blocks.begin(); it != blocks.end(); ++it) {
    char buffer[kEntryMax];
    char* at = buffer;
    if (it != blocks.begin()) *at++ = ',';
    at = put_entry_head(at, *it);
    if (filter.fills(it->id)) {
      out.append(buffer, static_cast<std::size_t>(at - buffer));
      json::write_string(out, final_html(*it, cache, highlight));
      out += '}';
      filled.push_back(it->id);
    } else {
      at = put(at, "null}");
      out.append(buffer, static_cast<std::size_t>(at - buffer));
    }
  }
  out += ']';
  return filled;
}

std::vector<std::uint64_t> write_block_list(std::string& out, const md::Document& doc, const BlockFilter& filter,
                                            HtmlCache& cache, const md::BlockHtmlTransform& highlight) {
  return write_block_entries(out, listed_blocks(doc), filter, cache, highlight);
}

}  // namespace quillnest::documents
