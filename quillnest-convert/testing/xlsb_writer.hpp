// Excel binary workbooks (XLSB) written on the spot: one sheet of text
// and number cells in records of the binary format, in an OOXML package.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace quillnest::convert::testing {

using XlsbCell = std::variant<std::string, double>;

std::string xlsb(const std::string& sheet_name, const std::vector<std::vector<XlsbCell>>& rows);

}  // namespace quillnest::convert::testing
