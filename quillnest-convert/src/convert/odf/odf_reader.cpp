// OpenDocument files (ODT, ODS, ODP) to Markdown. The package's manifest
// tells whether the content is encrypted; the named styles of styles.xml
// and the automatic ones of content.xml tell what the text is; the body
// of content.xml is streamed. Text documents keep their blocks, each
// spreadsheet table becomes a section with one pipe table (repeated rows
// and columns counted before they are written; cells keep their links),
// each presentation page a slide as presentations are written (see the
// PPTX reader).
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "convert/convert_error.hpp"
#include "convert/odf/odf_text.hpp"
#include "convert/readers.hpp"
#include "convert/sheet/sheet_table.hpp"
#include "convert/xml/xml_stream.hpp"
#include "convert/zip/zip_archive.hpp"
#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

constexpr std::string_view kContent = "content.xml";

// An encrypted package still lists its parts in the clear, each with the
// way it was encrypted.
bool content_is_encrypted(ZipArchive& zip) {
  std::optional<std::string> manifest = zip.read_if_present("META-INF/manifest.xml");
  if (!manifest) return false;
  XmlStream x(*manifest, "META-INF/manifest.xml", zip.budget());
  while (x.next()) {
    if (x.node() != Node::Start || !x.is(Ns::Manifest, "file-entry")) continue;
    bool content = x.attribute(Ns::Manifest, "full-path") == kContent;
    int depth = x.enter();
    while (x.next_within(depth))
      if (content && x.node() == Node::Start && x.is(Ns::Manifest, "encryption-data")) return true;
  }
  return false;
}

void read_named_styles(ZipArchive& zip, OdfStyles& styles) {
  if (!zip.contains("styles.xml")) return;
  ZipEntryStream entry = zip.open("styles.xml");
  XmlStream x(entry, zip.budget());
  while (x.next()) {
    if (x.node() != Node::Start) continue;
    // The automatic styles of styles.xml belong to page layouts and would
    // shadow those of the content.
    if (x.is(Ns::Office, "automatic-styles") || x.is(Ns::Office, "master-styles")) x.skip();
    else if (x.ns() == Ns::Style || x.ns() == Ns::Text) styles.read_declaration(x);
  }
}

struct CellValue {
  std::string text;
  std::string link;  // the target of its first link
};

// The sheet a link into the workbook leads to: "#Sheet.A1", "#'A sheet'.B2",
// "#$Sheet.$A$1:.$B$2", or "#Sheet" alone.
std::string linked_sheet(std::string_view place) {
  if (place.starts_with('$')) place.remove_prefix(1);
  if (place.starts_with('\'')) {
    std::string name;
    for (size_t i = 1; i < place.size(); ++i) {
      if (place[i] != '\'') {
        name += place[i];
      } else if (i + 1 < place.size() && place[i + 1] == '\'') {
        name += '\'';
        ++i;
      } else {
        break;
      }
    }
    return name;
  }
  size_t dot = place.find('.');
  return std::string(place.substr(0, dot));
}

CellValue cell_value(XmlStream& x) {
  // What the cell shows is its paragraphs; the typed value stands in for
  // a cell written without them.
  std::string type = x.attribute(Ns::Office, "value-type");
  std::string fallback = type == "date"      ? x.attribute(Ns::Office, "date-value")
                         : type == "time"    ? x.attribute(Ns::Office, "time-value")
                         : type == "boolean" ? x.attribute(Ns::Office, "boolean-value")
                         : type == "string"  ? x.attribute(Ns::Office, "string-value")
                                             : x.attribute(Ns::Office, "value");
  CellValue out;
  int depth = x.enter();
  while (x.next_within(depth)) {
    if (x.node() != Node::Start) continue;
    if (x.is(Ns::Text, "p")) {
      std::string line;
      int p = x.enter();
      while (x.next_within(p)) {
        if (x.node() == Node::Text) line += x.text();
        else if (x.node() != Node::Start) continue;
        else if (x.is(Ns::Text, "s")) line += ' ';
        else if (x.is(Ns::Office, "annotation")) x.skip();
        else if (x.is(Ns::Text, "a") && out.link.empty()) out.link = x.attribute(Ns::XLink, "href");
      }
      if (!out.text.empty()) out.text += ' ';
      out.text += line;
    } else if (x.is(Ns::Office, "annotation")) {
      x.skip();
    }
  }
  if (out.text.empty()) out.text = fallback;
  return out;
}

std::uint64_t repeat_of(const XmlStream& x, std::string_view attribute) {
  std::string v = x.attribute(Ns::Table, attribute);
  unsigned long long n = v.empty() ? 1 : std::strtoull(v.c_str(), nullptr, 10);
  return std::max<unsigned long long>(n, 1);
}

void link_cell(SheetTable& table, std::uint64_t row, std::uint64_t column, const std::string& target) {
  if (target.starts_with('#')) table.link_to_place(row, column, linked_sheet(text::percent_decoded(target.substr(1))));
  else table.link(row, column, target);
}

// Each table a section; a link to a place in the workbook leads to the
// section of its sheet.
void spreadsheet(XmlStream& x, Budget& budget, BlockWriter& out) {
  InternalLinks places;
  BlockWriter sheets;
  int body = x.enter();
  while (x.next_within(body)) {
    if (x.node() != Node::Start || !x.is(Ns::Table, "table")) continue;
    budget.check_time();
    RichText name;
    name.add_text(x.attribute(Ns::Table, "name"));
    SheetTable table(budget);
    std::uint64_t row = 1;
    int depth = x.enter();
    while (x.next_within(depth)) {
      if (x.node() != Node::Start || !x.is(Ns::Table, "table-row")) continue;
      std::uint64_t rows = repeat_of(x, "number-rows-repeated");
      std::uint64_t column = 0;
      bool filled = false;
      int row_depth = x.enter();
      while (x.next_within(row_depth)) {
        if (x.node() != Node::Start) continue;
        if (!x.is(Ns::Table, "table-cell") && !x.is(Ns::Table, "covered-table-cell")) continue;
        std::uint64_t repeat = repeat_of(x, "number-columns-repeated");
        CellValue value = cell_value(x);
        if (!value.text.empty()) {
          for (std::uint64_t i = 0; i < repeat && column + i < SheetTable::kMaxColumns; ++i) {
            table.set(row, column + i, value.text);
            if (!value.link.empty()) link_cell(table, row, column + i, value.link);
          }
          filled = true;
        }
        column += std::min(repeat, SheetTable::kMaxColumns);
      }
      if (filled) table.repeat_last_row(rows - 1);
      row += std::min(rows, SheetTable::kMaxRows + 1);
    }
    if (table.empty()) continue;
    if (std::string anchor = heading_anchor(name.plain()); !anchor.empty()) {
      places.targets().heading(std::move(anchor));
      places.targets().in_heading(name.plain());
    }
    sheets.heading(2, name);
    sheets.block(table.render(&places));
  }
  out.block(places.resolve(sheets.finish()));
}

void text_document(XmlStream& x, const OdfStyles& styles, ZipArchive& zip, Pictures& pictures, BlockWriter& out) {
  InternalLinks internal;
  BlockWriter document;
  OdfText text(x, styles, zip, pictures, &internal);
  text.blocks(document);
  text.notes(document);
  out.block(internal.resolve(document.finish()));
}

// A page's frames: the title frame is its heading, the notes a quote.
void presentation(XmlStream& x, const OdfStyles& styles, ZipArchive& zip, Pictures& pictures, BlockWriter& out) {
  Budget& budget = zip.budget();
  bool first = true;
  int body = x.enter();
  while (x.next_within(body)) {
    if (x.node() != Node::Start || !x.is(Ns::Draw, "page")) continue;
    budget.check_time();
    budget.add_items(1);
    RichText title;
    BlockWriter body, notes;
    OdfText text(x, styles, zip, pictures);
    int depth = x.enter();
    while (x.next_within(depth)) {
      if (x.node() != Node::Start) continue;
      if (x.is(Ns::PresentationOdf, "notes")) {
        int notes_depth = x.enter();
        while (x.next_within(notes_depth))
          if (x.node() == Node::Start && x.is(Ns::Draw, "text-box")) text.blocks(notes);
        continue;
      }
      std::string cls = x.attribute(Ns::PresentationOdf, "class");
      if (x.is(Ns::Draw, "frame") && cls == "title") {
        int frame = x.enter();
        while (x.next_within(frame)) {
          if (x.node() != Node::Start || !x.is(Ns::Text, "p")) continue;
          RichText line;
          BlockWriter unused;
          text.inlines(line, unused);
          if (line.empty()) continue;
          if (!title.empty()) title.add_text(" ");
          title.add_markup(line.render(true));
        }
      } else if (x.is(Ns::Draw, "frame") && (cls == "date-time" || cls == "footer" || cls == "page-number" ||
                                             cls == "header")) {
        x.skip();
      } else if (x.is(Ns::Draw, "frame")) {
        // Text frames, pictures, tables and charts in frames.
        text.frame_block(body);
      } else if (x.ns() == Ns::Draw) {
        // Shapes with text, groups of them and of frames.
        text.blocks(body);
      }
    }
    if (!first) out.rule();
    first = false;
    out.heading(2, title);
    out.append(std::move(body));
    if (!notes.empty()) out.append_quoted(std::move(notes));
    text.notes(out);
  }
}

}  // namespace

std::string read_opendocument(std::string_view bytes, Format format, Budget& budget, Pictures& pictures) {
  ZipArchive zip(bytes, budget);
  if (!zip.contains(kContent)) throw ConvertError::missing_part(kContent);
  if (content_is_encrypted(zip)) throw ConvertError::encrypted();
  OdfStyles styles;
  read_named_styles(zip, styles);

  ZipEntryStream entry = zip.open(kContent);
  XmlStream x(entry, budget);
  BlockWriter out;
  bool found = false;
  while (x.next()) {
    if (x.node() != Node::Start) continue;
    if (x.is(Ns::Office, "font-face-decls") || x.is(Ns::Office, "automatic-styles")) {
      int depth = x.enter();
      while (x.next_within(depth))
        if (x.node() == Node::Start) styles.read_declaration(x);
    } else if (x.is(Ns::Office, "text") && format == Format::Odt) {
      text_document(x, styles, zip, pictures, out);
      found = true;
    } else if (x.is(Ns::Office, "spreadsheet") && format == Format::Ods) {
      spreadsheet(x, budget, out);
      found = true;
    } else if (x.is(Ns::Office, "presentation") && format == Format::Odp) {
      presentation(x, styles, zip, pictures, out);
      found = true;
    }
  }
  if (!found) {
    std::string_view kind = format == Format::Odt ? "text" : format == Format::Ods ? "spreadsheet" : "presentation";
    throw ConvertError::malformed(kContent, "no " + std::string(kind) + " body");
  }
  return out.finish();
}

}  // namespace quillnest::convert
