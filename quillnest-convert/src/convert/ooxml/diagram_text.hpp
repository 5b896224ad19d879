// The words of a diagram (SmartArt): the text of its points, read from the
// diagram's data part, where the points and the connections that make
// them a tree are kept apart from any drawing of them.
#pragma once

#include <string_view>

#include "convert/markdown/block_writer.hpp"
#include "convert/ooxml/package.hpp"

namespace quillnest::convert {

// The points as one list, each nested under its parent, siblings in their
// order; a point without text leaves its children one level up. Nothing
// for a missing part.
void write_diagram_text(Package& package, std::string_view data_part, BlockWriter& out);

}  // namespace quillnest::convert
