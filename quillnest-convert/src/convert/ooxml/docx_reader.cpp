// Word documents (DOCX, DOCM) to Markdown: the body streamed paragraph by
// paragraph. Headings come from outline levels and heading styles, lists
// from the numbering part, code blocks and quotes from their styles; runs
// keep bold, italic, strike-through and code; hyperlinks resolve through
// the relationships, those to a bookmark (a table of contents) and
// cross-references to one to the heading it stands for once the body has
// been read; footnotes and
// endnotes become note definitions at the end, tables pipe tables.
// Embedded pictures go with the Markdown (those of a type no note shows
// leave their alternative text), linked ones become an image reference;
// so do those of the older drawing markup and the picture an embedded
// object shows in its place.
// The points of a diagram follow its paragraph as a list, the words of a
// chart as in presentations. Deleted
// revisions, hidden text, field instructions and comments leave nothing.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/markdown/block_writer.hpp"
#include "convert/markdown/internal_links.hpp"
#include "convert/markdown/markdown_text.hpp"
#include "convert/math/formula_markdown.hpp"
#include "convert/math/office_math.hpp"
#include "convert/office/field_code.hpp"
#include "convert/ooxml/chart_text.hpp"
#include "convert/ooxml/diagram_text.hpp"
#include "convert/ooxml/docx_styles.hpp"
#include "convert/ooxml/ooxml_readers.hpp"
#include "convert/xml/xml_stream.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

// A paragraph as read: its text and what its properties make of it.
struct Paragraph {
  RichText text;
  std::string style;
  int outline = -1;
  std::optional<NumberingRef> numbering;
  bool drop_cap = false;  // the first letters of the paragraph after it
  BlockWriter text_boxes;  // and diagrams and charts, after the paragraph
  std::vector<std::string> bookmarks;  // begun in it
};

class DocxReader {
 public:
  DocxReader(Package& package, std::string main, Pictures& pictures)
      : package_(package), main_(std::move(main)), pictures_(pictures) {}

  std::string read() {
    Relationships rels = package_.relationships(main_);
    if (const Relationship* r = rels.first_of_type("styles"); r && package_.zip().contains(r->target))
      styles_.load(package_, r->target);
    if (const Relationship* r = rels.first_of_type("numbering"); r && package_.zip().contains(r->target))
      numbering_.load(package_, r->target);

    BlockWriter out;
    {
      ZipEntryStream entry = package_.zip().open(main_);
      // The Markdown of a body is smaller than its XML, which the cap bounds;
      // room that is never written costs no memory.
      out.reserve(entry.declared_size());
      XmlStream x(entry, budget());
      rels_ = &rels;
      while (x.next())
        if (x.node() == Node::Start && x.is(Ns::Word, "body")) blocks(x, out);
    }
    // A drop cap that begins no paragraph.
    out.paragraph(drop_cap_);
    budget().check_time();
    notes(rels, out);
    return internal_.resolve(out.finish());
  }

 private:
  Budget& budget() { return package_.budget(); }

  // The block content of the current element (the body, a cell, a text
  // box, a note), to its end.
  void blocks(XmlStream& x, BlockWriter& out) {
    int depth = x.enter();
    while (x.next_within(depth)) {
      if (x.node() != Node::Start) continue;
      if (x.ns() == Ns::Compat && x.name() == "Fallback") {
        x.skip();
        continue;
      }
      if (x.ns() != Ns::Word) continue;
      std::string_view n = x.name();
      if (n == "p") {
        Paragraph p = paragraph(x);
        write(p, out);
      } else if (n == "bookmarkStart") {
        internal_.targets().id(x.attribute(Ns::Word, "name"));
      } else if (n == "tbl") {
        out.table(table(x));
      } else if (n == "sdtPr" || n == "sdtEndPr" || n == "del" || n == "moveFrom" || n == "sectPr") {
        x.skip();
      }
    }
  }

  // The list a paragraph is an item of, by its own properties or its style's.
  static std::optional<NumberingRef> numbering_of(const Paragraph& p, const ParagraphStyle& style) {
    std::optional<NumberingRef> numbering = p.numbering ? p.numbering : style.numbering;
    if (numbering && (numbering->num_id.empty() || numbering->num_id == "0")) numbering.reset();
    return numbering;
  }

  void write(Paragraph& p, BlockWriter& out) {
    budget().add_items(1);
    if (p.drop_cap) {
      drop_cap_.append(p.text);
      return;
    }
    if (!drop_cap_.empty()) {
      drop_cap_.append(p.text);
      p.text = std::exchange(drop_cap_, {});
    }
    ParagraphStyle style = styles_.paragraph(p.style);
    int heading = p.outline >= 0 ? (p.outline < 9 ? p.outline + 1 : 0) : style.heading;
    std::optional<NumberingRef> numbering = numbering_of(p, style);
    std::string anchor = heading ? heading_anchor(p.text.plain()) : std::string();
    if (!anchor.empty()) {
      internal_.targets().heading(std::move(anchor));
      for (const std::string& name : p.bookmarks) internal_.targets().in_heading(name);
    } else {
      mark_places(p);
    }
    if (heading) {
      out.heading(heading, p.text);
    } else if (numbering && numbering_.marker(*numbering).shown && !p.text.empty()) {
      DocxNumbering::Marker marker = numbering_.marker(*numbering);
      out.list_item(numbering->level, marker.ordered, numbering_.next_number(*numbering), p.text);
    } else if (style.code || p.text.is_code()) {
      out.code(p.text);
    } else if (style.quote) {
      out.quote(p.text);
    } else {
      out.paragraph(p.text);
    }
    if (!p.text_boxes.empty()) out.append(std::move(p.text_boxes));
  }

  // The bookmarks of a paragraph that is no heading, and its text, for
  // the heading each bookmark stands for.
  void mark_places(const Paragraph& p) {
    for (const std::string& name : p.bookmarks) internal_.targets().id(name);
    if (!p.text.empty()) internal_.targets().text();
  }

  // Links being filled: a hyperlink element or the result of a HYPERLINK
  // field, inside the paragraph.
  struct LinkFrame {
    RichText text;
    std::string target;
    int end_depth;  // the element's depth, or -1 for a field's end
    std::string place;  // a bookmark of the document, without a target
  };

  void add_link(RichText& into, const LinkFrame& frame) {
    if (frame.target.empty() && !frame.place.empty()) internal_.add(into, frame.text, frame.place);
    else into.add_link(frame.text, frame.target);
  }

  // A complex field (begin, instruction, separate, result, end); fields
  // may span paragraphs, so their stack belongs to the document.
  struct Field {
    std::string instr;
    bool result = false;
    bool link = false;
  };

  bool in_field_instruction() const {
    for (const Field& f : fields_)
      if (!f.result) return true;
    return false;
  }

  Paragraph paragraph(XmlStream& x) {
    Paragraph p;
    if (x.empty_element()) return p;
    int depth = x.depth();
    std::vector<LinkFrame> links;
    auto text = [&]() -> RichText& { return links.empty() ? p.text : links.back().text; };
    auto close_link = [&] {
      LinkFrame frame = std::move(links.back());
      links.pop_back();
      add_link(text(), frame);
    };
    RunProperties run;
    int drawing_depth = -1;
    std::string alt, image_target, image_part;

    while (x.next()) {
      if (x.node() == Node::End) {
        if (x.depth() == depth) break;
        if (!links.empty() && links.back().end_depth == x.depth() &&
            (x.name() == "hyperlink" || x.name() == "fldSimple")) {
          close_link();
        } else if (x.depth() == drawing_depth) {
          drawing_depth = -1;
          if (!image_part.empty()) {
            text().add_markup(pictures_.add_part(package_.zip(), image_part, alt));
          } else if (!image_target.empty() && is_safe_target(image_target, true)) {
            std::string md = "![";
            append_escaped(md, one_line(alt), false);
            text().add_markup(md + "](" + link_destination(image_target) + ")");
          } else {
            text().add_text(one_line(alt));
          }
        } else if (x.name() == "r" && x.ns() == Ns::Word) {
          run = {};
        }
        continue;
      }
      if (x.node() != Node::Start) continue;
      std::string_view n = x.name();
      Ns ns = x.ns();
      if (ns == Ns::Compat) {
        if (n == "Fallback") x.skip();
        continue;
      }
      if (ns == Ns::WordDrawing && n == "docPr") {
        alt = x.attribute("descr");
        if (alt.empty()) alt = x.attribute("title");
        continue;
      }
      // The older drawing markup: a shape's alternative text, its picture
      // (also the one an embedded object shows in its place).
      if (ns == Ns::Vml) {
        if (alt.empty()) alt = x.attribute("alt");
        if (n == "imagedata") {
          if (alt.empty()) alt = x.attribute(Ns::VmlOffice, "title");
          std::string id = x.attribute(Ns::OfficeRel, "id");
          if (const Relationship* r = id.empty() ? nullptr : rels_->by_id(id))
            (r->external ? image_target : image_part) = r->target;
        }
        continue;
      }
      if (ns == Ns::Diagram && n == "relIds") {
        const Relationship* r = rels_->by_id(x.attribute(Ns::OfficeRel, "dm"));
        if (r && !r->external) write_diagram_text(package_, r->target, p.text_boxes);
        continue;
      }
      if (ns == Ns::Chart && n == "chart") {
        const Relationship* r = rels_->by_id(x.attribute(Ns::OfficeRel, "id"));
        if (r && !r->external) write_chart_text(package_, r->target, p.text_boxes);
        continue;
      }
      if (ns == Ns::Drawing && n == "blip") {
        std::string id = x.attribute(Ns::OfficeRel, "link");
        if (const Relationship* r = id.empty() ? nullptr : rels_->by_id(id); r && r->external) image_target = r->target;
        id = x.attribute(Ns::OfficeRel, "embed");
        if (const Relationship* r = id.empty() ? nullptr : rels_->by_id(id); r && !r->external) image_part = r->target;
        continue;
      }
      if (ns == Ns::Math && (n == "oMath" || n == "oMathPara")) {
        Formula formula = read_office_math(x);
        text().add_markup(formula_markdown(formula.tex, formula.display));
        continue;
      }
      if (ns != Ns::Word) continue;

      if (n == "pPr") {
        paragraph_properties(x, p);
      } else if (n == "rPr") {
        run = read_run_properties(x);
        if (!run.style_id.empty()) run.inherit(styles_.character(run.style_id));
      } else if (n == "t") {
        std::string t = x.element_text();
        if (!in_field_instruction() && !run.hidden.value_or(false)) text().add_text(t, run.style());
      } else if (n == "tab" || n == "ptab") {
        // A tab, not a space, for the indentation of code.
        if (!in_field_instruction()) text().add_text("\t", run.style());
      } else if (n == "br" || n == "cr") {
        std::string type = x.attribute(Ns::Word, "type");
        if (type != "page" && type != "column" && !in_field_instruction()) text().add_break();
      } else if (n == "noBreakHyphen") {
        text().add_text("-", run.style());
      } else if (n == "footnoteReference" || n == "endnoteReference") {
        text().add_markup("[^" + std::to_string(note_label(n == "endnoteReference", x.attribute(Ns::Word, "id"))) +
                          "]");
      } else if (n == "fldChar") {
        field_char(x.attribute(Ns::Word, "fldCharType"), links, p.text);
      } else if (n == "instrText") {
        std::string t = x.element_text();
        if (!fields_.empty()) fields_.back().instr += t;
      } else if (n == "fldSimple") {
        std::string instr = x.attribute(Ns::Word, "instr");
        if (!x.empty_element() && is_field_hyperlink(instr)) {
          HyperlinkField field = hyperlink_field(instr);
          links.push_back({{}, std::move(field.target), x.depth(), std::move(field.place)});
        } else if (std::string place = cross_reference_place(instr); !x.empty_element() && !place.empty()) {
          links.push_back({{}, {}, x.depth(), std::move(place)});
        }
      } else if (n == "hyperlink") {
        if (x.empty_element()) continue;
        std::string target;
        std::string id = x.attribute(Ns::OfficeRel, "id");
        if (const Relationship* r = id.empty() ? nullptr : rels_->by_id(id); r && r->external) target = r->target;
        links.push_back({{}, target, x.depth(), x.attribute(Ns::Word, "anchor")});
      } else if (n == "bookmarkStart") {
        p.bookmarks.push_back(x.attribute(Ns::Word, "name"));
      } else if (n == "drawing" || n == "pict" || n == "object") {
        if (x.empty_element()) continue;
        drawing_depth = x.depth();
        alt.clear();
        image_target.clear();
        image_part.clear();
      } else if (n == "txbxContent") {
        BlockWriter inner;
        blocks(x, inner);
        p.text_boxes.append(std::move(inner));
      } else if (n == "del" || n == "moveFrom" || n == "delText" || n == "sdtPr" || n == "sdtEndPr" || n == "rt" ||
                 n == "footnoteRef" || n == "endnoteRef" || n == "annotationRef" || n == "commentReference") {
        x.skip();
      }
    }
    while (!links.empty()) close_link();
    for (Field& f : fields_) f.link = false;
    return p;
  }

  void paragraph_properties(XmlStream& x, Paragraph& p) {
    int depth = x.enter();
    while (x.next_within(depth)) {
      if (x.node() != Node::Start) continue;
      std::string_view n = x.name();
      if (n == "pStyle") {
        p.style = x.attribute(Ns::Word, "val");
      } else if (n == "outlineLvl") {
        std::string v = x.attribute(Ns::Word, "val");
        p.outline = v.empty() ? -1 : std::clamp(std::atoi(v.c_str()), 0, 9);
      } else if (n == "framePr") {
        std::string drop = x.attribute(Ns::Word, "dropCap");
        p.drop_cap = drop == "drop" || drop == "margin";
        x.skip();
      } else if (n == "numPr") {
        NumberingRef ref;
        int num_depth = x.enter();
        while (x.next_within(num_depth)) {
          if (x.node() != Node::Start) continue;
          if (x.name() == "numId") ref.num_id = x.attribute(Ns::Word, "val");
          else if (x.name() == "ilvl") ref.level = std::clamp(std::atoi(x.attribute(Ns::Word, "val").c_str()), 0, 8);
        }
        p.numbering = ref;
      } else {
        x.skip();  // run properties of the mark, tab stops, changes
      }
    }
  }

  void field_char(const std::string& type, std::vector<LinkFrame>& links, RichText& paragraph_text) {
    if (type == "begin") {
      fields_.emplace_back();
    } else if (type == "separate" && !fields_.empty()) {
      Field& f = fields_.back();
      f.result = true;
      if (is_field_hyperlink(f.instr)) {
        HyperlinkField field = hyperlink_field(f.instr);
        links.push_back({{}, std::move(field.target), -1, std::move(field.place)});
        f.link = true;
      } else if (std::string place = cross_reference_place(f.instr); !place.empty()) {
        links.push_back({{}, {}, -1, std::move(place)});
        f.link = true;
      }
    } else if (type == "end" && !fields_.empty()) {
      if (fields_.back().link && !links.empty() && links.back().end_depth == -1) {
        LinkFrame frame = std::move(links.back());
        links.pop_back();
        add_link(links.empty() ? paragraph_text : links.back().text, frame);
      }
      fields_.pop_back();
    }
  }

  PipeTable table(XmlStream& x) {
    PipeTable t;
    if (x.empty_element()) return t;
    int depth = x.depth();
    std::vector<std::string>* row = nullptr;
    std::vector<std::string> cell;
    int span = 1;
    while (x.next()) {
      if (x.node() == Node::End) {
        if (x.depth() == depth) break;
        if (x.ns() == Ns::Word && x.name() == "tc" && row) {
          std::string text;
          for (const std::string& piece : cell) {
            if (piece.empty()) continue;
            if (!text.empty()) text += ' ';
            text += piece;
          }
          row->push_back(escape_cell_pipes(text));
          for (int s = 1; s < span; ++s) row->emplace_back();
          budget().add_items(static_cast<std::uint64_t>(span));
          cell.clear();
          span = 1;
        }
        continue;
      }
      if (x.node() != Node::Start || x.ns() != Ns::Word) continue;
      std::string_view n = x.name();
      if (n == "tr") {
        row = &t.rows.emplace_back();
        budget().tick();
      } else if (n == "gridSpan") {
        span = std::clamp(std::atoi(x.attribute(Ns::Word, "val").c_str()), 1, 64);
      } else if (n == "p") {
        Paragraph p = paragraph(x);
        mark_places(p);
        std::string text = p.text.render(true);
        std::optional<NumberingRef> numbering = numbering_of(p, styles_.paragraph(p.style));
        if (numbering && numbering_.marker(*numbering).shown && !text.empty())
          text = inline_list_item(numbering_.marker(*numbering).ordered, numbering_.next_number(*numbering), text);
        cell.push_back(std::move(text));
      } else if (n == "tbl") {
        // A table in a cell: its cells' text, in order.
        for (const auto& r : table(x).rows)
          for (const std::string& c : r) cell.push_back(c);
      } else if (n == "tblPr" || n == "tblGrid" || n == "trPr" || n == "del" || n == "sdtPr") {
        x.skip();
      }
    }
    std::erase_if(t.rows, [](const std::vector<std::string>& r) { return r.empty(); });
    return t;
  }

  int note_label(bool endnote, const std::string& id) {
    for (size_t i = 0; i < notes_.size(); ++i)
      if (notes_[i].endnote == endnote && notes_[i].id == id) return static_cast<int>(i + 1);
    notes_.push_back({endnote, id, {}});
    return static_cast<int>(notes_.size());
  }

  void notes(const Relationships& rels, BlockWriter& out) {
    if (notes_.empty()) return;
    for (bool endnote : {false, true}) {
      const Relationship* r = rels.first_of_type(endnote ? "endnotes" : "footnotes");
      if (!r || !package_.zip().contains(r->target)) continue;
      Relationships note_rels = package_.relationships(r->target);
      rels_ = &note_rels;
      ZipEntryStream entry = package_.zip().open(r->target);
      XmlStream x(entry, budget());
      std::string_view element = endnote ? "endnote" : "footnote";
      while (x.next()) {
        if (x.node() != Node::Start || !x.is(Ns::Word, element)) continue;
        std::string id = x.attribute(Ns::Word, "id");
        auto it = std::find_if(notes_.begin(), notes_.end(),
                               [&](const Note& n) { return n.endnote == endnote && n.id == id; });
        if (it == notes_.end()) {
          x.skip();
          continue;
        }
        BlockWriter body;
        blocks(x, body);
        it->text = body.finish();
      }
    }
    for (size_t i = 0; i < notes_.size(); ++i) out.note(static_cast<int>(i + 1), notes_[i].text);
  }

  struct Note {
    bool endnote;
    std::string id;
    std::string text;
  };

  Package& package_;
  std::string main_;
  Pictures& pictures_;
  DocxStyles styles_;
  DocxNumbering numbering_;
  const Relationships* rels_ = nullptr;
  std::vector<Field> fields_;
  std::vector<Note> notes_;
  InternalLinks internal_;
  RichText drop_cap_;  // waiting for the paragraph it begins
};

}  // namespace

std::string read_docx(Package& package, Pictures& pictures) {
  std::string main = package.main_part("word/document.xml");
  return DocxReader(package, main, pictures).read();
}

}  // namespace quillnest::convert
