// Office documents written on the spot from hand-written XML parts: the
// packages around the parts a test writes itself (content types,
// relationships, manifests), for Word, PowerPoint, Excel, OpenDocument and
// EPUB files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zip_writer.hpp"

namespace quillnest::convert::testing {

// Namespace declarations for the root elements tests write.
extern const char* const kWordNamespaces;     // w, r, wp, a, m, mc
extern const char* const kSlideNamespaces;    // p, a, r, mc
extern const char* const kSheetNamespaces;    // the main namespace, r
extern const char* const kOdfNamespaces;      // office, text, table, draw, presentation, style, fo, xlink, svg

// A Word package around `document` (the whole word/document.xml), with
// `rels` the <Relationship> elements of the document part and `parts`
// further parts (word/styles.xml, word/numbering.xml, ...).
std::string docx_package(std::string_view document, std::string_view rels = "", const std::vector<Part>& parts = {});
// As above, `body` being the content of <w:body>.
std::string docx(std::string_view body, std::string_view rels = "", const std::vector<Part>& parts = {});

// A diagram's data part (SmartArt) holding `outline`, each point's level
// (0 under the diagram's root) and text, as office programs write one:
// the points in order, then the connections that make the tree, in
// reverse; with transition and presentation points that hold no text of
// the diagram's own, and a presentation point showing each node's text.
struct DiagramPoint {
  int level;
  std::string text;
};
std::string diagram_data(const std::vector<DiagramPoint>& outline);

struct Slide {
  std::string shapes;  // the content of <p:spTree>
  std::string rels;    // <Relationship> elements of the slide
  std::string notes;   // the content of the notes' <p:spTree>, or none
};
// `extra`: further parts (pictures, charts).
std::string pptx(const std::vector<Slide>& slides, const std::vector<Part>& extra = {});

struct SheetXml {
  std::string name;
  std::string rows;  // the content of <sheetData>
  std::string state = "visible";
  std::string after;  // elements of <worksheet> after <sheetData> (hyperlinks)
  std::string rels;   // <Relationship> elements of the sheet
};
// `styles`: the whole xl/styles.xml, or none.
std::string xlsx(const std::vector<SheetXml>& sheets, const std::vector<std::string>& shared_strings = {},
                 std::string_view styles = "", bool date1904 = false);

// An OpenDocument package of the media type ("application/vnd.oasis.
// opendocument.text", ...) with `content` the whole content.xml; `manifest`
// replaces the manifest's entries for the content part when given;
// `extra`: further parts (pictures).
std::string odf(std::string_view media_type, std::string_view content, std::string_view styles = "",
                std::string_view manifest_entries = "", const std::vector<Part>& extra = {});
// content.xml of that office:body child ("text", "spreadsheet",
// "presentation") around `body`, with `automatic_styles`.
std::string odf_content(std::string_view kind, std::string_view body, std::string_view automatic_styles = "");

struct EpubItem {
  std::string id;
  std::string href;  // relative to the package document in OEBPS/
  std::string media_type;
  std::string data;
  bool in_spine = true;
};
// The container, the package document with every item in the manifest and
// the spine items in order, and the items; `extra` further parts.
std::string epub(const std::vector<EpubItem>& items, const std::vector<Part>& extra = {});
// An XHTML page around `body`.
std::string xhtml(std::string_view title, std::string_view body);

// UTF-8 text as RTF writes it: characters past ASCII as \uN (signed 16-bit
// units) with a one-byte fallback.
std::string rtf_escaped(std::string_view utf8);

}  // namespace quillnest::convert::testing
