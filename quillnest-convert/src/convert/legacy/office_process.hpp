// Conversions by LibreOffice run headless: the document is written into a
// private temporary folder, converted there with a fresh profile of its
// own (macros switched off, the import filter named, never guessed), and
// the folder removed again, whatever happened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "convert/limits.hpp"

namespace quillnest::convert {

struct OfficeConversion {
  std::string_view input_extension;  // "doc"
  std::string_view import_filter;    // "MS Word 97"
  std::string_view output_extension; // "docx"
  std::string_view export_filter;    // "MS Word 2007 XML"
};

// The absolute path of LibreOffice's program, from "soffice" on PATH;
// none when it is not installed.
std::optional<std::string> find_office_program();

// The converted file's bytes. Throws ConvertError: "unsupported input"
// without LibreOffice, the time limit when it runs past the budget's time
// (its process group is killed), the expanded-size limit for a result
// past it, "malformed document" when it made nothing of the file.
std::string convert_with_office(std::string_view bytes, const OfficeConversion& conversion, Budget& budget);

}  // namespace quillnest::convert
