// OLE compound files written on the spot (the container of DOC, XLS and
// PPT files and of password-protected OOXML packages), for the tests of
// encrypted documents.
#pragma once

#include <string>
#include <vector>

#include "zip_writer.hpp"

namespace quillnest::convert::testing {

// A compound file whose root storage holds `streams` (name, bytes).
std::string compound_file(const std::vector<Part>& streams);

}  // namespace quillnest::convert::testing
