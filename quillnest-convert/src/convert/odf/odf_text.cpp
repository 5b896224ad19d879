#include "convert/odf/odf_text.hpp"

#include <algorithm>
#include <cstdlib>

#include "convert/limits.hpp"
#include "convert/markdown/markdown_text.hpp"
#include "convert/math/formula_markdown.hpp"
#include "convert/odf/odf_chart.hpp"
#include "convert/odf/odf_formula.hpp"
#include "convert/ooxml/package.hpp"
#include "convert/xml/xml_stream.hpp"
#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

TextStyle merged(TextStyle outer, TextStyle inner) {
  return {outer.bold || inner.bold, outer.italic || inner.italic, outer.strike || inner.strike,
          outer.code || inner.code, inner.script != Script::None ? inner.script : outer.script};
}

// Elements whose content is not the document's text.
bool is_left_out(const XmlStream& x) {
  std::string_view n = x.name();
  switch (x.ns()) {
    case Ns::Office: return n == "annotation" || n == "annotation-end" || n == "forms" || n == "event-listeners";
    case Ns::Text:
      return n == "tracked-changes" || n == "ruby-text" || n == "note-citation" || n == "sequence-decls" ||
             n == "variable-decls" || n == "user-field-decls" || n == "index-title-template" ||
             n == "table-of-content-source" || n == "alphabetical-index-source";
    case Ns::Table: return n == "named-expressions" || n == "table-columns" || n == "table-column";
    case Ns::Draw: return n == "object-ole";
    default: return false;
  }
}

std::uint64_t repeat_of(const XmlStream& x, std::string_view attribute) {
  std::string v = x.attribute(Ns::Table, attribute);
  if (v.empty()) return 1;
  unsigned long long n = std::strtoull(v.c_str(), nullptr, 10);
  return std::max<unsigned long long>(n, 1);
}

}  // namespace

void OdfText::blocks(BlockWriter& out) {
  int depth = x_.enter();
  while (x_.next_within(depth)) {
    if (x_.node() != Node::Start) continue;
    if (x_.is(Ns::Draw, "object")) {
      // A formula frame of its own, as a slide has it.
      if (std::optional<std::string> tex = object(out)) {
        RichText formula;
        formula.add_markup(formula_markdown(*tex, true));
        out.paragraph(formula);
      }
    } else if (is_left_out(x_)) {
      x_.skip();
    } else if (x_.is(Ns::Text, "h") || x_.is(Ns::Text, "p")) {
      paragraph(out);
    } else if (x_.is(Ns::Text, "list")) {
      list(out, 0, x_.attribute(Ns::Text, "style-name"));
    } else if (x_.is(Ns::Table, "table")) {
      out.table(table());
    } else if (x_.is(Ns::Draw, "frame")) {
      frame_block(out);
    }
  }
}

void OdfText::frame_block(BlockWriter& out) {
  RichText picture;
  BlockWriter boxes;
  size_t formulas = formula_count_;
  frame(picture, boxes);
  set_lone_formula_apart(picture, formulas);
  out.paragraph(picture);
  out.append(std::move(boxes));
}

// A text that is just the one formula read since `formulas_before` is set on
// its own, as display math.
void OdfText::set_lone_formula_apart(RichText& text, size_t formulas_before) {
  if (formula_count_ != formulas_before + 1 || text.render() != formula_markdown(last_formula_, false)) return;
  text = {};
  text.add_markup(formula_markdown(last_formula_, true));
}

std::optional<std::string> OdfText::object(BlockWriter& out) {
  std::string href = x_.attribute(Ns::XLink, "href");
  if (std::optional<std::string> tex = read_formula_object(x_, zip_)) return tex;
  if (!href.empty() && href.find(':') == std::string::npos) write_odf_chart_text(zip_, resolve_part("", href), out);
  return std::nullopt;
}

void OdfText::paragraph(BlockWriter& out) {
  budget_.add_items(1);
  bool heading = x_.name() == "h";
  std::string style = x_.attribute(Ns::Text, "style-name");
  int level = heading ? std::clamp(std::atoi(x_.attribute(Ns::Text, "outline-level").c_str()), 1, 6) : 0;
  TextStyle base = heading ? TextStyle{} : styles_.text(style);
  bool code = !heading && (styles_.code_paragraph(style) || base.code);
  base.code = false;
  RichText text;
  BlockWriter boxes;
  size_t marks = bookmarks_.size();
  size_t formulas = formula_count_;
  inlines(text, boxes, base);
  if (!heading) set_lone_formula_apart(text, formulas);
  place_bookmarks(marks, text, heading ? heading_anchor(text.plain()) : std::string());
  if (heading) {
    out.heading(level, text);
  } else if (code || text.is_code()) {
    out.code(text);
  } else if (styles_.quote_paragraph(style)) {
    out.quote(text);
  } else {
    out.paragraph(text);
  }
  if (!boxes.empty()) out.append(std::move(boxes));
}

void OdfText::place_bookmarks(size_t from, const RichText& text, std::string anchor) {
  if (!internal_) return;
  HeadingTargets& targets = internal_->targets();
  bool heading = !anchor.empty();
  if (heading) {
    targets.heading(std::move(anchor));
    // A link to the heading itself names its text.
    targets.in_heading(text.plain() + "|outline");
  }
  for (size_t i = from; i < bookmarks_.size(); ++i) {
    if (heading) targets.in_heading(bookmarks_[i]);
    else targets.id(bookmarks_[i]);
  }
  bookmarks_.resize(from);
  if (!heading && !text.empty()) targets.text();
}

void OdfText::add_link(RichText& into, const RichText& text, const std::string& target, bool place) {
  if (place && internal_)
    internal_->add(into, text, target);
  else if (place)
    into.append(text);
  else if (internal_ && target.starts_with('#') && target.size() > 1)
    internal_->add(into, text, text::percent_decoded(std::string_view(target).substr(1)));
  else
    into.add_link(text, target);
}

void OdfText::inlines(RichText& text, BlockWriter& boxes, TextStyle base) {
  struct Span {
    int depth;
    TextStyle style;
  };
  struct Link {
    int depth;
    std::string target;
    RichText text;
    bool place = false;  // the target names a bookmark of the document
  };
  std::vector<Span> spans{{-1, base}};
  std::vector<Link> links;
  auto into = [&]() -> RichText& { return links.empty() ? text : links.back().text; };
  int depth = x_.enter();
  while (x_.next_within(depth)) {
    if (x_.node() == Node::Text) {
      into().add_text(x_.text(), spans.back().style);
      continue;
    }
    if (x_.node() == Node::End) {
      if (spans.size() > 1 && spans.back().depth == x_.depth()) spans.pop_back();
      if (!links.empty() && links.back().depth == x_.depth()) {
        Link link = std::move(links.back());
        links.pop_back();
        add_link(into(), link.text, link.target, link.place);
      }
      continue;
    }
    if (x_.node() != Node::Start) continue;
    if (is_left_out(x_)) {
      x_.skip();
      continue;
    }
    std::string_view n = x_.name();
    if (x_.ns() == Ns::Draw && n == "frame") {
      frame(into(), boxes);
      continue;
    }
    if (x_.ns() != Ns::Text) continue;
    if (n == "span") {
      if (!x_.empty_element())
        spans.push_back({x_.depth(), merged(spans.back().style, styles_.text(x_.attribute(Ns::Text, "style-name")))});
    } else if ((n == "bookmark" || n == "bookmark-start" || n == "reference-mark" || n == "reference-mark-start") &&
               internal_) {
      bookmarks_.push_back(x_.attribute(Ns::Text, "name"));
    } else if (n == "sequence" && internal_) {
      bookmarks_.push_back(x_.attribute(Ns::Text, "ref-name"));
    } else if (n == "bookmark-ref" || n == "reference-ref" || n == "sequence-ref") {
      // A cross-reference: its text leads where the bookmark stands.
      if (!x_.empty_element()) links.push_back({x_.depth(), x_.attribute(Ns::Text, "ref-name"), {}, true});
    } else if (n == "a") {
      if (!x_.empty_element()) links.push_back({x_.depth(), x_.attribute(Ns::XLink, "href"), {}});
    } else if (n == "s") {
      std::string c = x_.attribute(Ns::Text, "c");
      into().add_text(std::string(std::clamp<size_t>(c.empty() ? 1 : std::strtoul(c.c_str(), nullptr, 10), 1, 64), ' '));
    } else if (n == "tab") {
      into().add_text("\t");  // kept in code, a space elsewhere
    } else if (n == "line-break") {
      into().add_break();
    } else if (n == "note") {
      BlockWriter body;
      int note_depth = x_.enter();
      while (x_.next_within(note_depth))
        if (x_.node() == Node::Start && x_.is(Ns::Text, "note-body")) blocks(body);
        else if (x_.node() == Node::Start && x_.is(Ns::Text, "note-citation")) x_.skip();
      notes_.push_back(body.finish());
      into().add_markup("[^" + std::to_string(notes_.size()) + "]");
    }
  }
  while (!links.empty()) {
    Link link = std::move(links.back());
    links.pop_back();
    add_link(into(), link.text, link.target, link.place);
  }
}

void OdfText::frame(RichText& text, BlockWriter& boxes) {
  std::string alt;
  bool image = false;
  std::string part;  // the first picture of the frame; later ones are its stand-ins
  std::optional<std::string> formula;
  int depth = x_.enter();
  while (x_.next_within(depth)) {
    if (x_.node() != Node::Start) continue;
    if (x_.is(Ns::Draw, "object")) {
      std::optional<std::string> tex = object(boxes);
      if (!formula && tex && !tex->empty()) formula = std::move(tex);
    } else if (x_.is(Ns::Draw, "image")) {
      std::string href = x_.attribute(Ns::XLink, "href");
      if (!image && href.find(':') == std::string::npos) part = resolve_part("", href);
      image = true;
      x_.skip();
    } else if (x_.is(Ns::Draw, "text-box")) {
      blocks(boxes);
    } else if (x_.is(Ns::Table, "table")) {
      boxes.table(table());
    } else if (x_.ns() == Ns::Svg && (x_.name() == "title" || x_.name() == "desc")) {
      std::string t = x_.element_text();
      if (alt.empty()) alt = t;
    } else if (is_left_out(x_)) {
      x_.skip();
    }
  }
  if (formula) {
    // The formula's picture only stands in for it.
    text.add_markup(formula_markdown(*formula, false));
    last_formula_ = std::move(*formula);
    ++formula_count_;
    return;
  }
  if (!image) return;
  if (part.empty()) text.add_text(one_line(alt));
  else text.add_markup(pictures_.add_part(zip_, part, alt));
}

template <class Item>
void OdfText::list_items(Item item) {
  std::uint64_t number = 0;
  int depth = x_.enter();
  while (x_.next_within(depth)) {
    if (x_.node() != Node::Start) continue;
    if (!x_.is(Ns::Text, "list-item") && !x_.is(Ns::Text, "list-header")) {
      x_.skip();
      continue;
    }
    std::string start = x_.attribute(Ns::Text, "start-value");
    if (!start.empty()) number = std::strtoull(start.c_str(), nullptr, 10) - 1;
    item(x_.name() == "list-header", number);
  }
}

void OdfText::list(BlockWriter& out, int level, std::string style) {
  list_items([&](bool header, std::uint64_t& number) {
    RichText text;
    BlockWriter boxes;
    bool has_text = false;
    int item = x_.enter();
    while (x_.next_within(item)) {
      if (x_.node() != Node::Start) continue;
      if (x_.is(Ns::Text, "p") || x_.is(Ns::Text, "h")) {
        if (style.empty()) style = styles_.list_style_of_paragraph(x_.attribute(Ns::Text, "style-name"));
        budget_.add_items(1);
        if (has_text) text.add_break();
        size_t marks = bookmarks_.size();
        inlines(text, boxes);
        place_bookmarks(marks, text);
        has_text = true;
      } else if (x_.is(Ns::Text, "list")) {
        // The item's own text comes before its sublist.
        if (has_text) {
          if (header) out.paragraph(text);
          else out.list_item(level, styles_.numbered(style, level), ++number, text);
          text = {};
          has_text = false;
        }
        std::string inner = x_.attribute(Ns::Text, "style-name");
        list(out, level + 1, inner.empty() ? style : inner);
      } else if (is_left_out(x_)) {
        x_.skip();
      }
    }
    if (has_text) {
      if (header) out.paragraph(text);
      else out.list_item(level, styles_.numbered(style, level), ++number, text);
    }
    if (!boxes.empty()) out.append(std::move(boxes));
  });
}

std::string OdfText::cell_text() {
  std::string out;
  int depth = x_.enter();
  while (x_.next_within(depth)) {
    if (x_.node() != Node::Start) continue;
    std::string piece;
    if (x_.is(Ns::Text, "p") || x_.is(Ns::Text, "h")) {
      RichText text;
      BlockWriter unused;
      size_t marks = bookmarks_.size();
      inlines(text, unused);
      place_bookmarks(marks, text);
      piece = text.render(true);
    } else if (x_.is(Ns::Table, "table")) {
      for (const auto& row : table().rows)
        for (const std::string& cell : row)
          if (!cell.empty()) piece += (piece.empty() ? "" : " ") + cell;
    } else if (x_.is(Ns::Text, "list")) {
      cell_list(piece, 0, x_.attribute(Ns::Text, "style-name"));
    } else if (is_left_out(x_)) {
      x_.skip();
    }
    if (piece.empty()) continue;
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return escape_cell_pipes(out);
}

void OdfText::cell_list(std::string& out, int level, std::string style) {
  auto add = [&](const std::string& piece) {
    if (piece.empty()) return;
    if (!out.empty()) out += ' ';
    out += piece;
  };
  list_items([&](bool header, std::uint64_t& number) {
    bool marked = !header;
    int item = x_.enter();
    while (x_.next_within(item)) {
      if (x_.node() != Node::Start) continue;
      if (x_.is(Ns::Text, "p") || x_.is(Ns::Text, "h")) {
        if (style.empty()) style = styles_.list_style_of_paragraph(x_.attribute(Ns::Text, "style-name"));
        RichText text;
        BlockWriter unused;
        size_t marks = bookmarks_.size();
        inlines(text, unused);
        place_bookmarks(marks, text);
        std::string piece = text.render(true);
        // The item's first paragraph carries its marker.
        if (marked && !piece.empty()) {
          piece = inline_list_item(styles_.numbered(style, level), ++number, piece);
          marked = false;
        }
        add(piece);
      } else if (x_.is(Ns::Text, "list")) {
        std::string inner = x_.attribute(Ns::Text, "style-name");
        cell_list(out, level + 1, inner.empty() ? style : inner);
      } else if (is_left_out(x_)) {
        x_.skip();
      }
    }
  });
}

PipeTable OdfText::table() {
  PipeTable t;
  int depth = x_.enter();
  while (x_.next_within(depth)) {
    if (x_.node() != Node::Start) continue;
    if (is_left_out(x_)) {
      x_.skip();
    } else if (x_.is(Ns::Table, "table-row")) {
      std::uint64_t rows = repeat_of(x_, "number-rows-repeated");
      std::vector<std::string> row;
      int row_depth = x_.enter();
      while (x_.next_within(row_depth)) {
        if (x_.node() != Node::Start) continue;
        bool covered = x_.is(Ns::Table, "covered-table-cell");
        if (!covered && !x_.is(Ns::Table, "table-cell")) continue;
        std::uint64_t repeat = repeat_of(x_, "number-columns-repeated");
        std::string text = covered ? (x_.skip(), std::string()) : cell_text();
        // Repeated cells are written out, so they count before they are.
        budget_.add_items(repeat);
        for (std::uint64_t i = 0; i < repeat; ++i) row.push_back(text);
      }
      budget_.add_items((rows - 1) * row.size());
      for (std::uint64_t i = 0; i < rows; ++i) t.rows.push_back(row);
      budget_.tick();
    }
  }
  // Spreadsheet programs pad a table with empty rows and columns.
  while (!t.rows.empty() && std::all_of(t.rows.back().begin(), t.rows.back().end(),
                                        [](const std::string& c) { return c.empty(); }))
    t.rows.pop_back();
  return t;
}

void OdfText::notes(BlockWriter& out) const {
  for (size_t i = 0; i < notes_.size(); ++i) out.note(static_cast<int>(i + 1), notes_[i]);
}

}  // namespace quillnest::convert
