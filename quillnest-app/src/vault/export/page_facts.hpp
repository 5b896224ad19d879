// What the page shows about the note, gathered from its blocks before the
// page is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vault/export/export_types.hpp"

namespace quillnest::vault {

struct Headings {
  std::optional<std::string> title;  // the first non-empty h1 text
  std::vector<TocEntry> toc;         // the first h2 and h3 of each block
};

Headings scan_headings(const std::vector<ExportBlock>& blocks);

// Image sources that still point into the workspace's "images" folder:
// sorted by bytes, without duplicates.
std::vector<std::string> workspace_image_references(const std::vector<ExportBlock>& blocks);

// Half the characters outside tags, over all blocks.
std::uint64_t word_count(const std::vector<ExportBlock>& blocks);

}  // namespace quillnest::vault
