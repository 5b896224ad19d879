// The binary formats of older office programs (DOC, PPT, PPS, POT, XLS)
// and Excel's binary workbook (XLSB): converted by LibreOffice to the
// matching OOXML format with the import filter of the file's extension,
// then read by the OOXML reader under the same budget. An encrypted file
// is recognised here, before LibreOffice would ask for its password, and
// a file of plain text (a gettext template is a .pot too) before
// LibreOffice would take seconds to fail on it.
#include <array>
#include <cstdint>
#include <string>

#include "convert/convert_error.hpp"
#include "convert/legacy/compound_file.hpp"
#include "convert/legacy/office_process.hpp"
#include "convert/readers.hpp"
#include "text/utf8.hpp"

namespace quillnest::convert {

namespace {

struct LegacyFormat {
  Format format;
  OfficeConversion conversion;
  Format result;
};

constexpr std::string_view kWordXml = "MS Word 2007 XML";
constexpr std::string_view kSlidesXml = "Impress MS PowerPoint 2007 XML";
constexpr std::string_view kSheetXml = "Calc MS Excel 2007 XML";

constexpr std::array<LegacyFormat, 6> kLegacy{{
    {Format::Doc, {"doc", "MS Word 97", "docx", kWordXml}, Format::Docx},
    {Format::Ppt, {"ppt", "MS PowerPoint 97", "pptx", kSlidesXml}, Format::Pptx},
    {Format::Pps, {"pps", "MS PowerPoint 97 AutoPlay", "pptx", kSlidesXml}, Format::Pptx},
    {Format::Pot, {"pot", "MS PowerPoint 97 Vorlage", "pptx", kSlidesXml}, Format::Pptx},
    {Format::Xls, {"xls", "MS Excel 97", "xlsx", kSheetXml}, Format::Xlsx},
    {Format::Xlsb, {"xlsb", "Calc MS Excel 2007 Binary", "xlsx", kSheetXml}, Format::Xlsx},
}};

std::uint16_t u16(std::string_view b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32(std::string_view b, size_t at) { return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16; }

// The marks each format leaves on an encrypted file: Word's file header
// flag, Excel's password record among the first of its workbook stream,
// PowerPoint's token for an encrypted current-user record.
bool is_encrypted(std::string_view bytes, Format format) {
  if (!CompoundFile::has_signature(bytes)) return false;
  CompoundFile file(bytes);
  if (file.has_stream("EncryptedPackage")) return true;
  switch (format) {
    case Format::Doc: {
      std::string header = file.read_stream("WordDocument", 12);
      return header.size() == 12 && (u16(header, 10) & 0x0100) != 0;
    }
    case Format::Xls: {
      std::string stream = file.read_stream(file.has_stream("Workbook") ? "Workbook" : "Book", 8192);
      for (size_t at = 0, records = 0; at + 4 <= stream.size() && records < 64; ++records) {
        std::uint16_t type = u16(stream, at);
        if (type == 0x002F) return true;                    // FILEPASS
        if (type == 0x0085 || type == 0x000A) return false; // the first sheet, or the end
        at += 4 + u16(stream, at + 2);
      }
      return false;
    }
    case Format::Ppt: case Format::Pps: case Format::Pot: {
      std::string user = file.read_stream("Current User", 16);
      return file.has_stream("EncryptedSummary") || (user.size() == 16 && u32(user, 12) == 0xF3D1C4DF);
    }
    default:
      return false;
  }
}

// Whether the file begins as text does: UTF-8 (a character cut by the
// end of the sample aside) or UTF-16 after its byte-order mark, and no
// control character but tab, line ends and form feed. Every format read
// here is binary from its first bytes.
bool is_plain_text(std::string_view bytes) {
  constexpr size_t kSample = 4096;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string_view head = bytes.substr(0, kSample);
  for (size_t i = 0; i < head.size();) {
    unsigned char c = static_cast<unsigned char>(head[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return false;
      ++i;
      continue;
    }
    size_t length = text::utf8_sequence_length(head, i);
    if (length == 0) return head.size() < bytes.size() && head.size() - i < 4;
    i += length;
  }
  return true;
}

}  // namespace

std::string read_legacy(std::string_view bytes, Format format, Budget& budget, Pictures& pictures) {
  for (const LegacyFormat& legacy : kLegacy) {
    if (legacy.format != format) continue;
    if (is_plain_text(bytes))
      throw ConvertError::unsupported("plain text in a ." + std::string(format_extension(format)) + " file");
    if (is_encrypted(bytes, format)) throw ConvertError::encrypted();
    std::string converted = convert_with_office(bytes, legacy.conversion, budget);
    return read_ooxml(converted, legacy.result, budget, pictures);
  }
  throw ConvertError::unsupported(format_extension(format));
}

}  // namespace quillnest::convert
