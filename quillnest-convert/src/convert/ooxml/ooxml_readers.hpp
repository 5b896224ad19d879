// The readers of the three OOXML families, each given the opened package.
#pragma once

#include <string>

#include "convert/ooxml/package.hpp"
#include "convert/pictures.hpp"

namespace quillnest::convert {

std::string read_docx(Package& package, Pictures& pictures);
std::string read_pptx(Package& package, Pictures& pictures);
std::string read_xlsx(Package& package);

}  // namespace quillnest::convert
