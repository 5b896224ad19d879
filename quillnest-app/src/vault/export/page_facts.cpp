#include "vault/export/page_facts.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "text/byte_chunks.hpp"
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

// One chunked scan over a block that can hold megabytes (an image as a
// data URL) counts its characters outside tags and finds its brackets;
// the few brackets then give what two more searches would find:
// - every "<" may open a heading, inside a tag too;
// - an image tag runs from "<img" to the first ">" after it, and a "<img"
//   before that ">" opens no other.
std::uint64_t walk_block(std::string_view html, std::vector<size_t>& brackets, HeadingStarts& headings,
                         std::vector<std::string>& images) {
  brackets.clear();
  const std::uint64_t count = text::scan_tags(html, brackets);
  size_t image = std::string_view::npos;  // the "<img" of the open image tag
  auto close_image = [&](size_t end) {
    if (image == std::string_view::npos) return;
    if (auto reference = workspace_image(html.substr(image, end - image))) images.emplace_back(*reference);
    image = std::string_view::npos;
  };
  for (size_t at : brackets) {
    if (html[at] == '>') {
      close_image(at);
      continue;
    }
    note_heading_start(html, at, headings);
    if (image == std::string_view::npos && html.size() - at >= 4 && std::memcmp(html.data() + at, "<img", 4) == 0)
      image = at;
  }
  close_image(html.size());
  return count;
}

}  // namespace

PageFacts gather_page_facts(const std::vector<ExportBlock>& blocks) {
  PageFacts facts;
  std::uint64_t characters = 0;
  std::vector<size_t> brackets;  // of one block at a time
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string& html = blocks[i].html;
    HeadingStarts starts;
    characters += walk_block(html, brackets, starts, facts.workspace_images);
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
