// The text of OpenDocument files, shared by text documents and the text
// boxes of presentations: headings by outline level, paragraphs, code and
// quotes by style, nested lists numbered by their list style, tables,
// spans, links, notes and frames. Tracked deletions, annotations and
// ruby text leave nothing.
#pragma once

#include <string>
#include <vector>

#include "convert/markdown/block_writer.hpp"
#include "convert/odf/odf_styles.hpp"
#include "convert/pictures.hpp"

namespace quillnest::convert {

class XmlStream;

class OdfText {
 public:
  // `zip`: the package, which holds the pictures the text shows.
  OdfText(XmlStream& x, const OdfStyles& styles, ZipArchive& zip, Pictures& pictures)
      : x_(x), styles_(styles), zip_(zip), budget_(zip.budget()), pictures_(pictures) {}

  // The block content of the current element, to its end.
  void blocks(BlockWriter& out);
  // The inline content of the current element (a paragraph or heading),
  // to its end; the blocks of text boxes in it go to `boxes`.
  void inlines(RichText& text, BlockWriter& boxes, TextStyle base = {});
  // The note definitions of every note met so far, in order.
  void notes(BlockWriter& out) const;

 private:
  void paragraph(BlockWriter& out);
  void list(BlockWriter& out, int level, std::string style);
  PipeTable table();
  // The text of a table cell's paragraphs, on one line.
  std::string cell_text();
  void frame(RichText& text, BlockWriter& boxes);

  XmlStream& x_;
  const OdfStyles& styles_;
  ZipArchive& zip_;
  Budget& budget_;
  Pictures& pictures_;
  std::vector<std::string> notes_;
};

}  // namespace quillnest::convert
