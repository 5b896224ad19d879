#include "pdf_maker.hpp"

#include <cstdio>

namespace quillnest::convert::testing {

namespace {

std::string literal(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

std::string content_of(const PdfPage& page) {
  std::string out;
  if (page.drawing) out += "0.2 0.4 0.8 rg 100 300 300 200 re f\n";
  if (page.picture)
    out += std::string("q 400 0 0 500 100 150 cm BI /W 2 /H 2 /CS /G /BPC 8 ID ") + "\x10\x60\xA0\x30" + " EI Q\n";
  if (!page.lines.empty()) {
    out += "BT /F1 11 Tf 14 TL 72 740 Td\n";
    for (const std::string& line : page.lines) {
      if (line.empty()) out += "0 -42 Td\n";
      else out += literal(line) + " Tj T*\n";
    }
    out += "ET\n";
  }
  for (const PlacedText& t : page.placed)
    out += "BT /F1 11 Tf " + std::to_string(t.x) + " " + std::to_string(t.y) + " Td " + literal(t.text) + " Tj ET\n";
  return out;
}

std::string hex32(unsigned seed) {
  std::string out = "<";
  char buf[3];
  for (int i = 0; i < 32; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", (seed * 37 + static_cast<unsigned>(i) * 101) & 0xFF);
    out += buf;
  }
  return out + ">";
}

}  // namespace

std::string make_pdf(const std::vector<PdfPage>& pages, bool locked) {
  std::vector<std::string> objects;  // object n is objects[n - 1]
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    std::string content = content_of(pages[i]);
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  }
  if (locked) objects.push_back("<< /Filter /Standard /V 1 /R 2 /O " + hex32(1) + " /U " + hex32(2) + " /P -4 >>");

  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t n = 0; n < objects.size(); ++n) {
    offsets.push_back(out.size());
    out += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (size_t offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
  if (locked) out += " /Encrypt " + std::to_string(objects.size()) + " 0 R /ID [" + hex32(3) + hex32(3) + "]";
  out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace quillnest::convert::testing
