// The records of an export: what the front-end sends and what it gets back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillnest::vault {

// One preview block's inner HTML, as the webview serialises it.
struct ExportBlock {
  std::string html;
};

struct ExportResult {
  std::string path;  // the written file
  std::uint64_t bytes = 0;
  std::vector<std::string> warnings;  // sorted, without duplicates
};

// One line of the table of contents.
struct TocEntry {
  std::string text;
  std::uint8_t level;  // 2 or 3
  std::size_t block_index;
};

}  // namespace quillnest::vault
