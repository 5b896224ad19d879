// The words of a chart (DrawingML chart part): what a reader of the slide
// sees of it without the picture, its titles, the series names of its
// legend and its category labels.
#pragma once

#include <string_view>

#include "convert/markdown/block_writer.hpp"
#include "convert/ooxml/package.hpp"

namespace quillnest::convert {

// Titles (the chart's, then its axes') as paragraphs, the series names as
// a list, the category labels as one paragraph. Nothing for a missing part.
void write_chart_text(Package& package, std::string_view part, BlockWriter& out);

}  // namespace quillnest::convert
