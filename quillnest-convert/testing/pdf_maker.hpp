// Small PDF files written on the spot: pages of text lines in Helvetica,
// pages that only draw or hold a picture, empty pages, and files locked by a password.
#pragma once

#include <string>
#include <vector>

namespace quillnest::convert::testing {

// Text set at a place of its own, `x` from the left and `y` from the foot
// of the page, in points; in the Windows code page (0x95 a bullet).
struct PlacedText {
  int x, y;
  std::string text;
};

struct PdfPage {
  // Lines from the top, in Latin-1; an empty line leaves a gap that ends
  // a paragraph.
  std::vector<std::string> lines;
  // A filled rectangle: something to see, but no text.
  bool drawing = false;
  // A small grey picture over most of the page, as a scanned page holds.
  bool picture = false;
  std::vector<PlacedText> placed;
};

// `locked`: the file asks for a user password, which no one knows.
std::string make_pdf(const std::vector<PdfPage>& pages, bool locked = false);

}  // namespace quillnest::convert::testing
