#include "xlsb_writer.hpp"

#include <cstdint>
#include <cstring>

#include "zip_writer.hpp"

namespace quillnest::convert::testing {

namespace {

// Record types of the binary format.
enum : std::uint32_t {
  kRowHeader = 0, kCellReal = 5, kCellString = 6, kBeginSheet = 129, kEndSheet = 130, kBeginBook = 131,
  kEndBook = 132, kBeginSheets = 143, kEndSheets = 144, kBeginSheetData = 145, kEndSheetData = 146, kSheet = 156,
};

// Type and size are written seven bits a byte, low bits first.
void put_varint(std::string& out, std::uint32_t v) {
  do {
    auto byte = static_cast<unsigned char>(v & 0x7F);
    v >>= 7;
    if (v) byte |= 0x80;
    out += static_cast<char>(byte);
  } while (v);
}

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Length-prefixed UTF-16LE; the text is ASCII or UTF-8 of the BMP.
void put_wide(std::string& out, const std::string& utf8) {
  std::u16string wide;
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    if (n > 1) cp = c & (0xFF >> (n + 1));
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    wide += static_cast<char16_t>(cp);
    i += n;
  }
  put32(out, static_cast<std::uint32_t>(wide.size()));
  for (char16_t ch : wide) {
    out += static_cast<char>(ch & 0xFF);
    out += static_cast<char>(ch >> 8);
  }
}

void record(std::string& out, std::uint32_t type, const std::string& data = "") {
  put_varint(out, type);
  put_varint(out, static_cast<std::uint32_t>(data.size()));
  out += data;
}

}  // namespace

std::string xlsb(const std::string& sheet_name, const std::vector<std::vector<XlsbCell>>& rows) {
  std::string book;
  record(book, kBeginBook);
  record(book, kBeginSheets);
  std::string sheet;
  put32(sheet, 0);  // visible
  put32(sheet, 1);  // sheet id
  put_wide(sheet, "rId1");
  put_wide(sheet, sheet_name);
  record(book, kSheet, sheet);
  record(book, kEndSheets);
  record(book, kEndBook);

  std::string cells;
  record(cells, kBeginSheet);
  record(cells, kBeginSheetData);
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string header;
    put32(header, static_cast<std::uint32_t>(r));
    put32(header, 0);          // style
    header += std::string("\x2C\x01", 2);  // height 300 twips
    header += std::string(3, '\0');         // flags
    put32(header, 0);          // no column spans
    record(cells, kRowHeader, header);
    for (size_t c = 0; c < rows[r].size(); ++c) {
      std::string data;
      put32(data, static_cast<std::uint32_t>(c));
      put32(data, 0);
      if (const auto* text = std::get_if<std::string>(&rows[r][c])) {
        put_wide(data, *text);
        record(cells, kCellString, data);
      } else {
        double v = std::get<double>(rows[r][c]);
        char raw[8];
        std::memcpy(raw, &v, 8);
        data.append(raw, 8);
        record(cells, kCellReal, data);
      }
    }
  }
  record(cells, kEndSheetData);
  record(cells, kEndSheet);

  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  return zip_of({
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/>"
       "<Override PartName=\"/xl/worksheets/sheet1.bin\" ContentType=\"application/vnd.ms-excel.worksheet\"/></Types>"},
      {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                          rel + "officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"},
      {"xl/workbook.bin", book},
      {"xl/_rels/workbook.bin.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                                     "Id=\"rId1\" Type=\"" +
                                         rel + "worksheet\" Target=\"worksheets/sheet1.bin\"/></Relationships>"},
      {"xl/worksheets/sheet1.bin", cells},
  });
}

}  // namespace quillnest::convert::testing
