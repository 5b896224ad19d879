#include "documents/block_list.hpp"

#include <algorithm>
#include <charconv>

#include "doc/front_matter.hpp"
#include "json/json.hpp"

namespace quillnest::documents {

namespace {

// The longest entry head: four 20-digit numbers and the keys.
constexpr std::size_t kEntryHeadMax = 128;
// A typical entry, for reserving the list at once.
constexpr std::size_t kTypicalEntry = 64;

char* put(char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); }

char* put(char* at, std::uint64_t n) { return std::to_chars(at, at + 20, n).ptr; }

// `{"id":1,"start":0,"end":5,"line":1,"html":` for one block.
void write_entry_head(std::string& out, const md::Block& block) {
  char buffer[kEntryHeadMax];
  char* at = put(buffer, "{\"id\":");
  at = put(at, block.id);
  at = put(at, ",\"start\":");
  at = put(at, block.start);
  at = put(at, ",\"end\":");
  at = put(at, block.end);
  at = put(at, ",\"line\":");
  at = put(at, block.line);
  at = put(at, ",\"html\":");
  out.append(buffer, at);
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

std::vector<std::uint64_t> write_block_list(std::string& out, const md::Document& doc, const BlockFilter& filter,
                                            HtmlCache& cache, const md::BlockHtmlTransform& highlight) {
  const std::uint64_t listed_from = md::front_matter_end(doc.text);
  auto first = std::partition_point(doc.blocks.begin(), doc.blocks.end(),
                                    [&](const md::Block& b) { return b.start < listed_from; });
  out.reserve(out.size() + static_cast<std::size_t>(doc.blocks.end() - first) * kTypicalEntry);
  std::vector<std::uint64_t> filled;
  out += '[';
  for (auto it = first; it != doc.blocks.end(); ++it) {
    if (it != first) out += ',';
    write_entry_head(out, *it);
    if (filter.fills(it->id)) {
      json::write_string(out, final_html(*it, cache, highlight));
      filled.push_back(it->id);
    } else {
      out += "null";
    }
    out += '}';
  }
  out += ']';
  return filled;
}

}  // namespace quillnest::documents
