// The document formats the converter reads, named by file extension. The
// converter never guesses a format from the content: the caller passes the
// one its file's extension names.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quillnest::convert {

enum class Format {
  Doc, Docx, Docm, Odt, Pdf, Ppt, Pps, Pot, Pptx, Pptm, Ppsx, Ppsm,
  Rtf, Epub, Xls, Xlsx, Xlsm, Xlsb, Ods, Odp, Csv,
};

// Every format, in declaration order.
std::span<const Format> all_formats();

// The format of a file extension, compared ASCII case-insensitively
// ("DOCX" and "docx" alike); none for any other text.
std::optional<Format> format_for_extension(std::string_view extension);

// The extension in lower case, as it names the format ("docx").
std::string_view format_extension(Format format);

}  // namespace quillnest::convert
