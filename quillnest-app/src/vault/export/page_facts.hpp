// What the page shows about the note, gathered from its blocks before the
// page is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vault/export/export_types.hpp"

namespace quillnest::vault {

// Gathered in one walk over each block: a block can hold megabytes (an
// image as a data URL), and its bytes are read once for all of these.
struct PageFacts {
  std::optional<std::string> title;  // the first non-empty h1 text
  std::vector<TocEntry> toc;         // the first h2 and h3 of each block
  // Image sources that still point into the workspace's "images" folder:
  // sorted by bytes, without duplicates.
  std::vector<std::string> workspace_images;
  std::uint64_t words = 0;  // half the characters outside tags
};

PageFacts gather_page_facts(const std::vector<ExportBlock>& blocks);

}  // namespace quillnest::vault
