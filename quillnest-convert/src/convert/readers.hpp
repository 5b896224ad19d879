// The readers, one per family of formats. Each turns a document's bytes
// into Markdown under the conversion's budget, or throws ConvertError; the
// pictures it keeps go to `pictures`, their marks into the Markdown. The
// dispatch table in convert.cpp names the reader of every format.
#pragma once

#include <string>
#include <string_view>

#include "convert/format.hpp"
#include "convert/limits.hpp"
#include "convert/pictures.hpp"

namespace quillnest::convert {

using Reader = std::string (*)(std::string_view bytes, Format format, Budget& budget, Pictures& pictures);

std::string read_csv(std::string_view bytes, Format format, Budget& budget, Pictures& pictures);
// DOCX, DOCM, PPTX, PPTM, PPSX, PPSM, XLSX and XLSM.
std::string read_ooxml(std::string_view bytes, Format format, Budget& budget, Pictures& pictures);
// ODT, ODS and ODP.
std::string read_opendocument(std::string_view bytes, Format format, Budget& budget, Pictures& pictures);
std::string read_epub(std::string_view bytes, Format format, Budget& budget, Pictures& pictures);
// DOC, PPT, PPS, POT, XLS and XLSB, through LibreOffice.
std::string read_legacy(std::string_view bytes, Format format, Budget& budget, Pictures& pictures);
std::string read_rtf(std::string_view bytes, Format format, Budget& budget, Pictures& pictures);
std::string read_pdf(std::string_view bytes, Format format, Budget& budget, Pictures& pictures);

}  // namespace quillnest::convert
