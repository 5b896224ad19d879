// What the PDF reader asks of poppler. The module libquillnest-pdf.so links
// poppler and answers this table, so that poppler and the many libraries
// behind it are loaded with the first PDF read, not with the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/pdf/list_bullets.hpp"

namespace quillnest::convert {

// The module's own; the reader only holds and hands back pointers to them.
struct PdfDocument;
struct PdfPage;

// A page drawn in shades of gray, one byte a pixel, rows `stride` apart.
struct GrayImage {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<unsigned char> pixels;
};

struct PdfLibrary {
  // Raised whenever the table changes.
  static constexpr std::uint32_t kVersion = 1;
  std::uint32_t version;
  // nullptr: not a PDF document that can be read at all.
  PdfDocument* (*load)(std::string_view bytes);
  void (*free_document)(PdfDocument* document);
  bool (*is_locked)(const PdfDocument& document);
  int (*page_count)(const PdfDocument& document);
  // nullptr: the page cannot be read.
  PdfPage* (*open_page)(PdfDocument& document, int index);
  void (*free_page)(PdfPage* page);
  // The page's text in reading order, as UTF-8.
  std::string (*page_text)(const PdfPage& page);
  // Its words and their boxes, in the same order.
  std::vector<PageWord> (*page_words)(const PdfPage& page);
  // False when the page cannot be drawn.
  bool (*render_gray)(const PdfPage& page, double dpi, GrayImage& image);
};

// The module and its entry point, answering the table.
inline constexpr const char* kPdfModuleFile = "libquillnest-pdf.so";
inline constexpr const char* kPdfModuleEntry = "quillnest_pdf_library";

}  // namespace quillnest::convert
