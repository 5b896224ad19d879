// The OOXML family: one package reader, then the reader of the format's
// kind of document.
#include "convert/convert_error.hpp"
#include "convert/ooxml/ooxml_readers.hpp"
#include "convert/readers.hpp"

namespace quillnest::convert {

std::string read_ooxml(std::string_view bytes, Format format, Budget& budget, Pictures& pictures) {
  Package package(bytes, budget);
  switch (format) {
    case Format::Docx: case Format::Docm:
      return read_docx(package, pictures);
    case Format::Pptx: case Format::Pptm: case Format::Ppsx: case Format::Ppsm:
      return read_pptx(package, pictures);
    case Format::Xlsx: case Format::Xlsm:
      return read_xlsx(package);
    default:
      throw ConvertError::unsupported(format_extension(format));
  }
}

}  // namespace quillnest::convert
