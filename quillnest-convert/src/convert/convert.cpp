#include "convert/convert.hpp"

#include <array>
#include <new>

#include "convert/readers.hpp"

namespace quillnest::convert {

namespace {

struct ReaderEntry {
  Format format;
  Reader read;
};

constexpr std::array<ReaderEntry, 21> kReaders{{
    {Format::Doc, read_legacy},        {Format::Docx, read_ooxml},        {Format::Docm, read_ooxml},
    {Format::Odt, read_opendocument},  {Format::Pdf, read_pdf},           {Format::Ppt, read_legacy},
    {Format::Pps, read_legacy},        {Format::Pot, read_legacy},        {Format::Pptx, read_ooxml},
    {Format::Pptm, read_ooxml},        {Format::Ppsx, read_ooxml},        {Format::Ppsm, read_ooxml},
    {Format::Rtf, read_rtf},           {Format::Epub, read_epub},         {Format::Xls, read_legacy},
    {Format::Xlsx, read_ooxml},        {Format::Xlsm, read_ooxml},        {Format::Xlsb, read_legacy},
    {Format::Ods, read_opendocument},  {Format::Odp, read_opendocument},  {Format::Csv, read_csv},
}};

}  // namespace

Conversion convert_with_pictures(std::string_view bytes, Format format, const Limits& limits) {
  Budget budget(limits);
  budget.check_input(bytes.size());
  for (const ReaderEntry& entry : kReaders) {
    if (entry.format != format) continue;
    try {
      Pictures pictures;
      Conversion out{entry.read(bytes, format, budget, pictures), std::move(pictures.list()), pictures.left_out_count()};
      return out;
    } catch (const std::bad_alloc&) {
      throw ConvertError::resource_limit("memory", "out of memory");
    }
  }
  throw ConvertError::unsupported(format_extension(format));
}

std::string convert_document(std::string_view bytes, Format format, const Limits& limits) {
  return pictures_as_text(convert_with_pictures(bytes, format, limits));
}

}  // namespace quillnest::convert
