// Small PDF files written on the spot: pages of text lines in Helvetica,
// pages that only draw or hold a picture, empty pages, and files locked by a password.
#pragma once

#include <string>
#include <vector>

namespace quillnest::convert::testing {

struct PdfPage {
  // Lines from the top, in Latin-1; an empty line leaves a gap that ends
  // a paragraph.
  std::vector<std::string> lines;
  // A filled rectangle: something to see, but no text.
  bool drawing = false;
  // A small grey picture over most of the page, as a scanned page holds.
  bool picture = false;
};

// `locked`: the file asks for a user password, which no one knows.
std::string make_pdf(const std::vector<PdfPage>& pages, bool locked = false);

}  // namespace quillnest::convert::testing
