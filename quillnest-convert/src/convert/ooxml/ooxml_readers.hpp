// The readers of the three OOXML families, each given the opened package.
#pragma once

#include <string>

#include "convert/ooxml/package.hpp"

namespace quillnest::convert {

std::string read_docx(Package& package);
std::string read_pptx(Package& package);
std::string read_xlsx(Package& package);

}  // namespace quillnest::convert
