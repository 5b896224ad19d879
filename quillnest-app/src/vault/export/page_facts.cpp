#include "vault/export/page_facts.hpp"

#include <algorithm>
#include <bit>
#include <string_view>

#include "text/byte_chunks.hpp"
#include "text/word_scan.hpp"
#include "vault/export/html_text.hpp"

namespace quillnest::vault {

namespace {

// The workspace image one tag's source names, or nothing. The source runs
// from the first `src="` (also the end of a longer name such as data-src)
// to the next double quote in the tag, without one leading "./". Its start
// is tested first, which spares the search for the closing quote through
// the whole of a data URL.
std::optional<std::string_view> workspace_image(std::string_view tag) {
  size_t attr = tag.find("src=\"");
  if (attr == std::string_view::npos) return std::nullopt;
  std::string_view value = tag.substr(attr + 5);
  size_t start = value.starts_with("./") ? 2 : 0;
  if (!value.substr(start).starts_with("images/")) return std::nullopt;
  size_t end = value.find('"');
  if (end == std::string_view::npos) return std::nullopt;
  return value.substr(start, end - start);
}

// One walk over a block that can hold megabytes (an image as a data URL),
// the text between tags eight bytes at a time, for what three searches
// would find:
// - every "<" may open a heading, inside a tag too;
// - an image tag runs from "<img" to the first ">" after it, and a "<img"
//   before that ">" opens no other;
// - characters count outside tags, a tag running from a "<" outside one to
//   the first ">" after it; a ">" outside a tag does not count either.
std::uint64_t walk_block(std::string_view html, HeadingStarts& headings, std::vector<std::string>& images) {
  std::uint64_t count = 0;
  bool in_tag = false;
  size_t tag_start = 0;
  size_t image = std::string_view::npos;  // the "<img" of the open image tag
  auto close_image = [&](size_t end) {
    if (image == std::string_view::npos) return;
    if (auto reference = workspace_image(html.substr(image, end - image))) images.emplace_back(*reference);
    image = std::string_view::npos;
  };
  for (size_t at = 0; at < html.size(); ++at) {
    // To the next bracket: eight bytes at a time, counting the characters
    // on the way outside a tag; a tag that runs long (a data URL of
    // megabytes) is crossed by the wider search.
    while (at + 8 <= html.size()) {
      if (in_tag && at - tag_start > 64) {
        at = text::find_either(html, at, '<', '>');
        break;
      }
      const std::uint64_t w = text::word_scan::load(html, at);
      const std::uint64_t brackets = text::word_scan::has_byte(w, '<') | text::word_scan::has_byte(w, '>');
      // The lowest mark is exact: bytes before it are no bracket.
      const unsigned before = brackets ? static_cast<unsigned>(std::countr_zero(brackets)) / 8 : 8;
      if (!in_tag && before > 0)
        count += before - text::word_scan::continuation_bytes(before == 8 ? w : w & ((std::uint64_t{1} << (8 * before)) - 1));
      at += before;
      if (before < 8) break;
    }
    if (at >= html.size()) break;
    const char c = html[at];
    if (c == '<') {
      if (!in_tag) tag_start = at;
      in_tag = true;
      note_heading_start(html, at, headings);
      if (image == std::string_view::npos && html.compare(at, 4, "<img") == 0) image = at;
    } else if (c == '>') {
      in_tag = false;
      close_image(at);
    } else if (!in_tag && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++count;  // the last bytes, fewer than eight
    }
  }
  close_image(html.size());
  return count;
}

}  // namespace

PageFacts gather_page_facts(const std::vector<ExportBlock>& blocks) {
  PageFacts facts;
  std::uint64_t characters = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string& html = blocks[i].html;
    HeadingStarts starts;
    characters += walk_block(html, starts, facts.workspace_images);
    if (auto text = heading_text_at(html, starts.h2, "h2")) facts.toc.push_back({std::move(*text), 2, i});
    if (auto text = heading_text_at(html, starts.h3, "h3")) facts.toc.push_back({std::move(*text), 3, i});
    if (!facts.title) {
      auto text = heading_text_at(html, starts.h1, "h1");
      if (text && !text->empty()) facts.title = std::move(text);
    }
  }
  std::stable_sort(facts.workspace_images.begin(), facts.workspace_images.end());
  facts.workspace_images.erase(std::unique(facts.workspace_images.begin(), facts.workspace_images.end()),
                               facts.workspace_images.end());
  facts.words = characters / 2;
  return facts;
}

}  // namespace quillnest::vault
