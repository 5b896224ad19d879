// What a reader of a document sees of a chart without its picture, the
// same for every format that has charts: its titles (the chart's, then
// its axes'), the names of its series as its legend shows them, and its
// category labels.
#pragma once

#include <string>
#include <vector>

#include "convert/markdown/block_writer.hpp"

namespace quillnest::convert {

struct ChartWords {
  std::vector<std::string> titles;
  std::vector<std::string> series;
  std::vector<std::string> categories;
};

// The titles as paragraphs, the series names as a list, the category
// labels as one paragraph; nothing of what is empty.
void write_chart_words(const ChartWords& words, BlockWriter& out);

}  // namespace quillnest::convert
