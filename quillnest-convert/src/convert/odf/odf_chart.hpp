// The words of an OpenDocument chart, an object of its own in the package
// (a folder such as "Object 1" with its content.xml): its titles, its
// series names and category labels, read from the table of data the
// chart keeps inside it.
#pragma once

#include <string_view>

#include "convert/markdown/block_writer.hpp"
#include "convert/zip/zip_archive.hpp"

namespace quillnest::convert {

// Nothing for an object that is no chart, or is missing.
void write_odf_chart_text(ZipArchive& zip, std::string_view object, BlockWriter& out);

}  // namespace quillnest::convert
