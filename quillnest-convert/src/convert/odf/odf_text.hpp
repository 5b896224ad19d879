// The text of OpenDocument files, shared by text documents and the text
// boxes of presentations: headings by outline level, paragraphs, code and
// quotes by style, nested lists numbered by their list style, tables,
// spans, links and cross-references, notes, frames, formula objects (the
// note's math, on its own when alone in its paragraph) and the words of
// charts. Tracked deletions, annotations and ruby text leave nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/markdown/block_writer.hpp"
#include "convert/markdown/internal_links.hpp"
#include "convert/odf/odf_styles.hpp"
#include "convert/pictures.hpp"

namespace quillnest::convert {

class XmlStream;

class OdfText {
 public:
  // `zip`: the package, which holds the pictures the text shows.
  // `internal`: where links to places of the document ("#bookmark") go,
  // resolved once it has been read; none: such links stay as written.
  OdfText(XmlStream& x, const OdfStyles& styles, ZipArchive& zip, Pictures& pictures,
          InternalLinks* internal = nullptr)
      : x_(x), styles_(styles), zip_(zip), budget_(zip.budget()), pictures_(pictures), internal_(internal) {}

  // The block content of the current element, to its end.
  void blocks(BlockWriter& out);
  // A frame that stands among blocks (on a slide, anchored to the page):
  // its picture a paragraph of its own, then its text boxes.
  void frame_block(BlockWriter& out);
  // The inline content of the current element (a paragraph or heading),
  // to its end; the blocks of text boxes in it go to `boxes`.
  void inlines(RichText& text, BlockWriter& boxes, TextStyle base = {});
  // The note definitions of every note met so far, in order.
  void notes(BlockWriter& out) const;

 private:
  void paragraph(BlockWriter& out);
  // Each item of the list at the stream's position: `item(header, number)`
  // at its start, `number` the one before the item's own, to count on.
  template <class Item>
  void list_items(Item item);
  void list(BlockWriter& out, int level, std::string style);
  PipeTable table();
  // The text of a table cell's paragraphs, on one line.
  std::string cell_text();
  // A list in a cell: its items on that line, each after its marker.
  void cell_list(std::string& out, int level, std::string style);
  void frame(RichText& text, BlockWriter& boxes);
  // An embedded object, read to its End: a formula object gives its TeX and
  // writes nothing; any other writes the words of the chart it holds.
  std::optional<std::string> object(BlockWriter& out);
  void set_lone_formula_apart(RichText& text, size_t formulas_before);
  // The bookmarks met since the `from`th stand in the text just read: a
  // heading (its text `text`, anchor `anchor`) or, with no anchor, a
  // paragraph holding `text`.
  // A link of `text` in `into`: to a place of the document ("#name", or
  // the bookmark `target` names when `place`) or elsewhere.
  void add_link(RichText& into, const RichText& text, const std::string& target, bool place = false);
  void place_bookmarks(size_t from, const RichText& text, std::string anchor = {});

  XmlStream& x_;
  const OdfStyles& styles_;
  ZipArchive& zip_;
  Budget& budget_;
  Pictures& pictures_;
  std::vector<std::string> notes_;
  InternalLinks* internal_;
  std::vector<std::string> bookmarks_;  // of the paragraphs being read
  std::string last_formula_;  // the TeX of the formula read last
  size_t formula_count_ = 0;
};

}  // namespace quillnest::convert
