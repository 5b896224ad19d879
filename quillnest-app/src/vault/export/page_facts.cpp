#include "vault/export/page_facts.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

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

void collect_workspace_images(std::string_view html, std::vector<std::string>& out) {
  size_t at = html.find("<img");
  while (at != std::string_view::npos) {
    size_t gt = html.find('>', at);
    size_t end = gt == std::string_view::npos ? html.size() : gt;
    if (auto reference = workspace_image(html.substr(at, end - at))) out.emplace_back(*reference);
    at = html.find("<img", end);
  }
}

// Characters (UTF-8 lead bytes) outside tags; "<" and ">" never count.
std::uint64_t characters_outside_tags(std::string_view html) {
  std::uint64_t count = 0;
  const char* p = html.data();
  const char* end = p + html.size();
  while (p < end) {
    char c = *p;
    if (c == '<') {
      // Tags hold the long attribute values (data URLs): skip them whole.
      const void* gt = std::memchr(p + 1, '>', static_cast<size_t>(end - p - 1));
      p = gt ? static_cast<const char*>(gt) + 1 : end;
      continue;
    }
    if (c != '>' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    ++p;
  }
  return count;
}

}  // namespace

Headings scan_headings(const std::vector<ExportBlock>& blocks) {
  Headings found;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string& html = blocks[i].html;
    HeadingStarts starts = find_heading_starts(html);
    if (auto text = heading_text_at(html, starts.h2, "h2")) found.toc.push_back({std::move(*text), 2, i});
    if (auto text = heading_text_at(html, starts.h3, "h3")) found.toc.push_back({std::move(*text), 3, i});
    if (!found.title) {
      auto text = heading_text_at(html, starts.h1, "h1");
      if (text && !text->empty()) found.title = std::move(text);
    }
  }
  return found;
}

std::vector<std::string> workspace_image_references(const std::vector<ExportBlock>& blocks) {
  std::vector<std::string> references;
  for (const ExportBlock& block : blocks) collect_workspace_images(block.html, references);
  std::stable_sort(references.begin(), references.end());
  references.erase(std::unique(references.begin(), references.end()), references.end());
  return references;
}

std::uint64_t word_count(const std::vector<ExportBlock>& blocks) {
  std::uint64_t characters = 0;
  for (const ExportBlock& block : blocks) characters += characters_outside_tags(block.html);
  return characters / 2;
}

}  // namespace quillnest::vault
