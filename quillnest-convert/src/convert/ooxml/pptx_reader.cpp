// Presentations (PPTX, PPTM, PPSX, PPSM) to Markdown: the slides in the
// order the presentation lists them, separated by thematic breaks, so
// that the note cuts into the same slides again. A slide's title is its
// heading; the text of its content placeholders becomes lists by their
// levels, other text boxes paragraphs, tables pipe tables, pictures (and
// those embedded objects show in their place) go with the Markdown,
// charts leave their words, diagrams their points as a list, and the
// speaker notes a quote at the slide's end.
// Dates, footers and slide numbers of the layout are left out.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "convert/markdown/block_writer.hpp"
#include "convert/markdown/markdown_text.hpp"
#include "convert/math/formula_markdown.hpp"
#include "convert/math/office_math.hpp"
#include "convert/office/style_names.hpp"
#include "convert/ooxml/chart_text.hpp"
#include "convert/ooxml/diagram_text.hpp"
#include "convert/ooxml/ooxml_readers.hpp"
#include "convert/xml/xml_stream.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

enum class Role { Title, Body, Text, Skip };

Role role_of_placeholder(const std::string& type) {
  if (type == "title" || type == "ctrTitle") return Role::Title;
  if (type.empty() || type == "body" || type == "obj") return Role::Body;
  if (type == "subTitle") return Role::Text;
  return Role::Skip;  // dt, ftr, sldNum, hdr, sldImg
}

struct DrawingParagraph {
  RichText text;
  int level = 0;
  enum class Bullet { Inherited, None, Char, Number } bullet = Bullet::Inherited;
  std::uint64_t start = 1;
};

bool on(const std::string& attribute) { return attribute == "1" || attribute == "true"; }

class SlideReader {
 public:
  // `notes`: the part is a slide's notes, whose text is plain paragraphs.
  SlideReader(XmlStream& x, const Relationships& rels, Package& package, Pictures& pictures, bool notes = false)
      : x_(x), rels_(rels), package_(package), budget_(package.budget()), pictures_(pictures), notes_(notes) {}

  // Every shape of the part, in order: titles into `title`, the rest into `body`.
  void read(RichText& title, BlockWriter& body) {
    while (x_.next()) {
      if (x_.node() != Node::Start) continue;
      if (x_.ns() == Ns::Compat && x_.name() == "Fallback") {
        // The fallback of an object shown through the older drawing markup
        // holds the one picture of it this reader can see.
        if (!std::exchange(object_without_picture_, false)) x_.skip();
      } else if (x_.is(Ns::Presentation, "oleObj")) {
        object_without_picture_ = true;
      } else if (x_.is(Ns::Presentation, "sp")) {
        shape(title, body);
      } else if (x_.is(Ns::Drawing, "tbl")) {
        body.table(table());
      } else if (x_.is(Ns::Presentation, "pic")) {
        object_without_picture_ = false;
        picture(body);
      } else if (x_.is(Ns::Chart, "chart")) {
        const Relationship* r = rels_.by_id(x_.attribute(Ns::OfficeRel, "id"));
        if (r && !r->external) write_chart_text(package_, r->target, body);
      } else if (x_.is(Ns::Diagram, "relIds")) {
        const Relationship* r = rels_.by_id(x_.attribute(Ns::OfficeRel, "dm"));
        if (r && !r->external) write_diagram_text(package_, r->target, body);
      }
    }
  }

 private:
  void shape(RichText& title, BlockWriter& body) {
    int depth = x_.enter();
    Role role = Role::Text;
    std::vector<DrawingParagraph> paragraphs;
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start) continue;
      if (x_.is(Ns::Presentation, "ph")) {
        role = role_of_placeholder(x_.attribute("type"));
        if (notes_ && role != Role::Skip) role = Role::Text;
      }
      else if (x_.is(Ns::Presentation, "txBody")) paragraphs = text_body();
    }
    budget_.add_items(1);
    if (role == Role::Skip) return;
    if (role == Role::Title) {
      for (const DrawingParagraph& p : paragraphs) {
        if (p.text.empty()) continue;
        if (!title.empty()) title.add_text(" ");
        title.add_markup(p.text.render(true));
      }
      return;
    }
    std::vector<std::uint64_t> numbers;
    for (DrawingParagraph& p : paragraphs) {
      budget_.add_items(1);
      bool own_bullet = p.bullet == DrawingParagraph::Bullet::Char || p.bullet == DrawingParagraph::Bullet::Number;
      // Code keeps its lines and indentation; only a bullet of its own
      // makes it a list item.
      if (!own_bullet && p.text.is_code()) {
        numbers.clear();
        body.code(p.text);
        continue;
      }
      bool bulleted = own_bullet || (role == Role::Body && p.bullet == DrawingParagraph::Bullet::Inherited);
      if (!bulleted || p.text.empty()) {
        if (!p.text.empty()) numbers.clear();
        body.paragraph(p.text);
        continue;
      }
      bool ordered = p.bullet == DrawingParagraph::Bullet::Number;
      size_t level = static_cast<size_t>(p.level);
      numbers.resize(level + 1, 0);
      numbers[level] = numbers[level] == 0 ? p.start : numbers[level] + 1;
      body.list_item(p.level, ordered, numbers[level], p.text);
    }
  }

  std::vector<DrawingParagraph> text_body() {
    std::vector<DrawingParagraph> out;
    if (x_.empty_element()) return out;
    int depth = x_.depth();
    TextStyle style;
    std::string link;
    while (x_.next()) {
      if (x_.node() == Node::End) {
        if (x_.depth() == depth) break;
        if (x_.ns() == Ns::Drawing && (x_.name() == "r" || x_.name() == "fld")) {
          style = {};
          link.clear();
        }
        continue;
      }
      if (x_.node() != Node::Start) continue;
      if (!out.empty() && x_.ns() == Ns::Math && (x_.name() == "oMath" || x_.name() == "oMathPara")) {
        Formula formula = read_office_math(x_);
        out.back().text.add_markup(formula_markdown(formula.tex, formula.display));
        formula_read_ = true;
        continue;
      }
      // The formula's text run together, for readers without it.
      if (x_.ns() == Ns::Compat && x_.name() == "Fallback" && std::exchange(formula_read_, false)) {
        x_.skip();
        continue;
      }
      if (x_.ns() != Ns::Drawing) continue;
      std::string_view n = x_.name();
      if (n == "p") {
        out.emplace_back();
      } else if (out.empty()) {
        continue;
      } else if (n == "pPr") {
        DrawingParagraph& p = out.back();
        p.level = std::clamp(std::atoi(x_.attribute("lvl").c_str()), 0, 8);
        paragraph_bullet(p);
      } else if (n == "rPr") {
        style.bold = on(x_.attribute("b"));
        style.italic = on(x_.attribute("i"));
        std::string strike = x_.attribute("strike");
        style.strike = !strike.empty() && strike != "noStrike";
        int baseline = std::atoi(x_.attribute("baseline").c_str());  // in thousandths of a percent
        style.script = baseline > 0 ? Script::Super : baseline < 0 ? Script::Sub : Script::None;
        run_properties(style, link);
      } else if (n == "t") {
        std::string t = x_.element_text();
        if (link.empty()) {
          out.back().text.add_text(t, style);
        } else {
          RichText linked;
          linked.add_text(t, style);
          out.back().text.add_link(linked, link);
        }
      } else if (n == "br") {
        out.back().text.add_break();
      } else if (n == "endParaRPr") {
        x_.skip();
      }
    }
    return out;
  }

  void paragraph_bullet(DrawingParagraph& p) {
    int depth = x_.enter();
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start) continue;
      std::string_view n = x_.name();
      if (n == "buNone") {
        p.bullet = DrawingParagraph::Bullet::None;
      } else if (n == "buChar" || n == "buBlip") {
        p.bullet = DrawingParagraph::Bullet::Char;
      } else if (n == "buAutoNum") {
        p.bullet = DrawingParagraph::Bullet::Number;
        std::string at = x_.attribute("startAt");
        if (!at.empty()) p.start = static_cast<std::uint64_t>(std::clamp(std::atol(at.c_str()), 1L, 999'999L));
      }
    }
  }

  void run_properties(TextStyle& style, std::string& link) {
    int depth = x_.enter();
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start) continue;
      if (x_.name() == "latin") {
        style.code = is_monospace_font(x_.attribute("typeface"));
      } else if (x_.name() == "hlinkClick") {
        const Relationship* r = rels_.by_id(x_.attribute(Ns::OfficeRel, "id"));
        if (r && r->external) link = r->target;
      }
    }
  }

  PipeTable table() {
    PipeTable t;
    int depth = x_.enter();
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start || x_.ns() != Ns::Drawing) continue;
      if (x_.name() == "tr") {
        t.rows.emplace_back();
      } else if (x_.name() == "tc" && !t.rows.empty()) {
        budget_.add_items(1);
        // A cell merged into the one before it shows nothing of its own.
        bool merged = on(x_.attribute("hMerge")) || on(x_.attribute("vMerge"));
        std::string text;
        int cell_depth = x_.enter();
        while (x_.next_within(cell_depth)) {
          if (x_.node() == Node::Start && x_.is(Ns::Drawing, "txBody")) {
            for (const DrawingParagraph& p : text_body()) {
              std::string piece = p.text.render(true);
              if (piece.empty()) continue;
              if (!text.empty()) text += ' ';
              text += piece;
            }
          }
        }
        t.rows.back().push_back(merged ? std::string() : escape_cell_pipes(text));
      }
    }
    return t;
  }

  void picture(BlockWriter& body) {
    int depth = x_.enter();
    std::string alt, part;
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start) continue;
      if (x_.is(Ns::Presentation, "cNvPr")) {
        alt = x_.attribute("descr");
      } else if (x_.is(Ns::Drawing, "blip")) {
        const Relationship* r = rels_.by_id(x_.attribute(Ns::OfficeRel, "embed"));
        if (r && !r->external) part = r->target;
      }
    }
    RichText shown;
    if (part.empty()) shown.add_text(alt);
    else shown.add_markup(pictures_.add_part(package_.zip(), part, alt));
    body.paragraph(shown);
  }

  XmlStream& x_;
  const Relationships& rels_;
  Package& package_;
  Budget& budget_;
  Pictures& pictures_;
  bool notes_;
  bool object_without_picture_ = false;  // since the last object began
  bool formula_read_ = false;            // in the choice before a fallback
};

// The slide parts in the presentation's order.
std::vector<std::string> slide_parts(Package& package, const std::string& presentation) {
  Relationships rels = package.relationships(presentation);
  std::vector<std::string> out;
  ZipEntryStream entry = package.zip().open(presentation);
  XmlStream x(entry, package.budget());
  while (x.next()) {
    if (x.node() != Node::Start || !x.is(Ns::Presentation, "sldId")) continue;
    const Relationship* r = rels.by_id(x.attribute(Ns::OfficeRel, "id"));
    if (r && !r->external) out.push_back(r->target);
  }
  return out;
}

}  // namespace

std::string read_pptx(Package& package, Pictures& pictures) {
  std::string presentation = package.main_part("ppt/presentation.xml");
  std::vector<std::string> slides = slide_parts(package, presentation);
  Budget& budget = package.budget();
  budget.add_items(slides.size());
  BlockWriter out;
  bool first = true;
  for (const std::string& part : slides) {
    budget.check_time();
    Relationships rels = package.relationships(part);
    RichText title;
    BlockWriter body;
    {
      ZipEntryStream entry = package.zip().open(part);
      XmlStream x(entry, budget);
      SlideReader(x, rels, package, pictures).read(title, body);
    }
    if (!first) out.rule();
    first = false;
    out.heading(2, title);
    out.append(std::move(body));
    const Relationship* notes = rels.first_of_type("notesSlide");
    if (notes && !notes->external && package.zip().contains(notes->target)) {
      Relationships note_rels = package.relationships(notes->target);
      RichText unused;
      BlockWriter text;
      ZipEntryStream entry = package.zip().open(notes->target);
      XmlStream x(entry, budget);
      SlideReader(x, note_rels, package, pictures, true).read(unused, text);
      out.append_quoted(std::move(text));
    }
  }
  return out.finish();
}

}  // namespace quillnest::convert
