#include "convert/html/html_to_markdown.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "convert/convert_error.hpp"
#include "convert/html/gumbo_document.hpp"
#include "convert/html/html_math.hpp"
#include "convert/html/inline_text.hpp"
#include "convert/html/nesting_estimate.hpp"
#include "convert/html/page_notes.hpp"
#include "convert/html/xhtml.hpp"
#include "convert/markdown/markdown_text.hpp"
#include "convert/markdown/script_text.hpp"
#include "convert/math/formula_markdown.hpp"
#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

enum class Role {
  Transparent,  // its children take its place
  Dropped,      // it and everything inside it leave no trace
  Container,    // a block holding blocks: p, div, section, ...
  Heading,
  BlockQuote,
  List,
  Preformatted,
  Table,
  Rule,
  Break,
  Image,
  Link,
  Strong,
  Emphasis,
  Strike,
  Code,
  Script,  // sup, sub
  Term,  // dt: a paragraph of its own, in bold
  Math,  // a formula: the note's math
};

// "<m:math ...>": XHTML may give MathML a prefix, which the HTML parser
// reads as a name of its own.
bool is_prefixed_math(const GumboNode* node) {
  std::string_view name = written_name(node);
  return name.size() > 5 && name[name.size() - 5] == ':' && text::lower_ascii(name.substr(name.size() - 4)) == "math";
}

Role role_of(const GumboNode* node) {
  switch (node->v.element.tag) {
    case GUMBO_TAG_HEAD: case GUMBO_TAG_TITLE: case GUMBO_TAG_META: case GUMBO_TAG_LINK: case GUMBO_TAG_BASE:
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_IFRAME: case GUMBO_TAG_FRAME: case GUMBO_TAG_FRAMESET: case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_OBJECT: case GUMBO_TAG_EMBED: case GUMBO_TAG_APPLET: case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SVG: case GUMBO_TAG_CANVAS: case GUMBO_TAG_AUDIO: case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK: case GUMBO_TAG_MAP: case GUMBO_TAG_AREA:
    case GUMBO_TAG_INPUT: case GUMBO_TAG_BUTTON: case GUMBO_TAG_SELECT: case GUMBO_TAG_OPTION:
    case GUMBO_TAG_OPTGROUP: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_DATALIST: case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_RT: case GUMBO_TAG_RP:
      return Role::Dropped;
    case GUMBO_TAG_HTML: case GUMBO_TAG_BODY: case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE: case GUMBO_TAG_MAIN: case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER: case GUMBO_TAG_NAV:
    case GUMBO_TAG_ASIDE: case GUMBO_TAG_ADDRESS: case GUMBO_TAG_CENTER: case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION: case GUMBO_TAG_DETAILS: case GUMBO_TAG_SUMMARY: case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_LEGEND: case GUMBO_TAG_HGROUP: case GUMBO_TAG_FORM: case GUMBO_TAG_DL: case GUMBO_TAG_DD:
    case GUMBO_TAG_LI: case GUMBO_TAG_TR: case GUMBO_TAG_TD: case GUMBO_TAG_TH: case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT: case GUMBO_TAG_CAPTION:
      return Role::Container;
    case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
      return Role::Heading;
    case GUMBO_TAG_BLOCKQUOTE: return Role::BlockQuote;
    case GUMBO_TAG_UL: case GUMBO_TAG_OL: case GUMBO_TAG_MENU: case GUMBO_TAG_DIR: return Role::List;
    case GUMBO_TAG_PRE: case GUMBO_TAG_LISTING: case GUMBO_TAG_XMP: case GUMBO_TAG_PLAINTEXT:
      return Role::Preformatted;
    case GUMBO_TAG_TABLE: return Role::Table;
    case GUMBO_TAG_HR: return Role::Rule;
    case GUMBO_TAG_BR: return Role::Break;
    case GUMBO_TAG_IMG: case GUMBO_TAG_IMAGE: return Role::Image;
    case GUMBO_TAG_A: return Role::Link;
    case GUMBO_TAG_STRONG: case GUMBO_TAG_B: return Role::Strong;
    case GUMBO_TAG_EM: case GUMBO_TAG_I: return Role::Emphasis;
    case GUMBO_TAG_DEL: case GUMBO_TAG_S: case GUMBO_TAG_STRIKE: return Role::Strike;
    case GUMBO_TAG_CODE: case GUMBO_TAG_KBD: case GUMBO_TAG_SAMP: case GUMBO_TAG_TT: return Role::Code;
    case GUMBO_TAG_DT: return Role::Term;
    case GUMBO_TAG_SUP: case GUMBO_TAG_SUB: return Role::Script;
    case GUMBO_TAG_MATH: return Role::Math;
    case GUMBO_TAG_UNKNOWN: return is_prefixed_math(node) ? Role::Math : Role::Transparent;
    default: return Role::Transparent;
  }
}

bool is_inline_markup(Role role) {
  return role == Role::Image || role == Role::Link || role == Role::Strong || role == Role::Emphasis ||
         role == Role::Strike || role == Role::Code || role == Role::Script;
}

bool is_element(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool is_block(Role role) {
  return role == Role::Container || role == Role::Heading || role == Role::BlockQuote || role == Role::List ||
         role == Role::Preformatted || role == Role::Table || role == Role::Rule || role == Role::Term;
}

const GumboVector& children_of(const GumboNode* node) {
  return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

std::string_view attribute(const GumboNode* node, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, name);
  return a ? std::string_view(a->value) : std::string_view();
}

// Whether an inline element holds a block somewhere inside, looking
// `levels` deep at most (the walk stops at its depth limit anyway): a
// browser shows such blocks as blocks, so the walk must not flatten them.
bool holds_block(const GumboNode* node, unsigned levels) {
  if (levels == 0) return false;
  const GumboVector& children = children_of(node);
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (!is_element(child)) continue;
    Role role = role_of(child);
    if (is_block(role)) return true;
    if (role != Role::Dropped && role != Role::Code && role != Role::Math && holds_block(child, levels - 1))
      return true;
  }
  return false;
}

// The name an in-page link reaches an element by: its id, or an old-style
// anchor's name.
std::string_view anchor_id(const GumboNode* node) {
  std::string_view id = attribute(node, "id");
  return id.empty() && node->v.element.tag == GUMBO_TAG_A ? attribute(node, "name") : id;
}

bool is_heading_tag(GumboTag tag) { return tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6; }

std::string title_suffix(std::string_view title) {
  std::string flat = one_line(title);
  if (flat.empty()) return {};
  std::string out = " \"";
  for (char c : flat) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The language of a code block from a "language-x" or "lang-x" class.
std::string code_language(const GumboNode* node) {
  std::string_view classes = attribute(node, "class");
  size_t i = 0;
  while (i < classes.size()) {
    size_t end = classes.find_first_of(" \t\n\r\f", i);
    if (end == std::string_view::npos) end = classes.size();
    std::string_view token = classes.substr(i, end - i);
    for (std::string_view prefix : {std::string_view("language-"), std::string_view("lang-")})
      if (token.starts_with(prefix) && token.size() > prefix.size()) return std::string(token.substr(prefix.size()));
    i = end + 1;
  }
  return {};
}

Align cell_align(const GumboNode* cell) {
  std::string value = text::lower_ascii(attribute(cell, "align"));
  if (value.empty()) {
    std::string style = text::lower_ascii(attribute(cell, "style"));
    size_t at = style.find("text-align");
    if (at != std::string::npos) {
      size_t colon = style.find(':', at);
      if (colon != std::string::npos) {
        size_t begin = style.find_first_not_of(" \t", colon + 1);
        size_t end = style.find_first_of(" \t;", begin);
        if (begin != std::string::npos) value = style.substr(begin, end == std::string::npos ? end : end - begin);
      }
    }
  }
  if (value == "left") return Align::Left;
  if (value == "center") return Align::Center;
  if (value == "right") return Align::Right;
  return Align::None;
}

// Blocks of one container, separated by blank lines, with the paragraph
// that is being filled.
// In a list item (`item`), a list that may interrupt a paragraph follows
// it on the next line, which keeps the outer list tight.
struct Flow {
  explicit Flow(bool item = false) : item(item) {}

  bool item;
  std::string out;
  InlineText paragraph;

  void flush() { add_block(paragraph.take()); }
  void add_block(std::string_view block, bool list = false) {
    while (!block.empty() && block.back() == '\n') block.remove_suffix(1);
    if (block.empty()) return;
    bool next_line = item && list && (block.starts_with("- ") || block.starts_with("1. "));
    if (!out.empty()) out += next_line ? "\n" : "\n\n";
    out += block;
  }
  void add_own_block(std::string_view block, bool list = false) {
    flush();
    add_block(block, list);
  }
  std::string finish() {
    flush();
    return std::move(out);
  }
};

// The content an inline element's markup goes around: a stretch of its
// children [begin, end), or of the children of `content` instead.
struct Range {
  unsigned begin = 0;
  unsigned end = ~0u;
  const GumboNode* content = nullptr;
  bool whole() const { return begin == 0 && end == ~0u && !content; }
  const GumboNode* of(const GumboNode* node) const { return content ? content : node; }
};

// What marks an element as a note, or as a section of notes whose items
// are notes: its EPUB type, its role, its class.
enum class NoteMark { None, Note, Notes };

// Whether a list of words (lower case) holds one of `wanted`, or with
// `part` a word that holds one.
bool has_token(std::string_view list, std::initializer_list<std::string_view> wanted, bool part = false) {
  size_t i = 0;
  while (i < list.size()) {
    size_t end = list.find_first_of(" \t\n\r\f", i);
    if (end == std::string_view::npos) end = list.size();
    std::string_view token = list.substr(i, end - i);
    for (std::string_view w : wanted)
      if (part ? token.find(w) != std::string_view::npos : token == w) return true;
    i = end + 1;
  }
  return false;
}

NoteMark note_mark(const GumboNode* node) {
  if (node->v.element.tag == GUMBO_TAG_ASIDE) return NoteMark::Note;
  std::string_view type_attribute = attribute(node, "epub:type"), role_attribute = attribute(node, "role");
  std::string_view class_attribute = attribute(node, "class");
  if (type_attribute.empty() && role_attribute.empty() && class_attribute.empty()) return NoteMark::None;
  std::string type = text::lower_ascii(type_attribute), role = text::lower_ascii(role_attribute);
  std::string classes = text::lower_ascii(class_attribute);
  if (has_token(type, {"footnotes", "endnotes", "rearnotes"}) || has_token(role, {"doc-endnotes", "doc-footnotes"}) ||
      has_token(classes, {"footnotes", "endnotes"}, true) || has_token(classes, {"notes"}))
    return NoteMark::Notes;
  if (has_token(type, {"footnote", "endnote", "rearnote", "note"}) || has_token(role, {"doc-footnote", "doc-endnote"}) ||
      has_token(classes, {"footnote", "endnote"}))
    return NoteMark::Note;
  return NoteMark::None;
}

bool is_noteref(const GumboNode* link) {
  return has_token(text::lower_ascii(attribute(link, "epub:type")), {"noteref"}) ||
         has_token(text::lower_ascii(attribute(link, "role")), {"doc-noteref"});
}

// A target "#id" on the page itself.
std::optional<NotePlace> in_page_place(std::string_view target) {
  if (!target.starts_with('#')) return std::nullopt;
  return NotePlace{"", std::string(target.substr(1))};
}

// The blocks a note may be: containers but the page itself and the parts
// of tables and forms.
bool may_be_note(const GumboNode* node, Role role) {
  if (role != Role::Container) return false;
  switch (node->v.element.tag) {
    case GUMBO_TAG_HTML: case GUMBO_TAG_BODY: case GUMBO_TAG_TR: case GUMBO_TAG_TD: case GUMBO_TAG_TH:
    case GUMBO_TAG_THEAD: case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT: case GUMBO_TAG_CAPTION: case GUMBO_TAG_FORM:
      return false;
    default:
      return true;
  }
}

// A way back from a note sits near its start or end: a few links are kept.
constexpr size_t kNoteLinks = 16;

class Renderer {
 public:
  Renderer(Budget& budget, const HtmlOptions& options)
      : budget_(budget), options_(options), targets_(options.anchors ? nullptr : options.heading_names) {}

  PageOutline outline(const GumboNode* root) {
    walk_outline(root, 0, false);
    return {targets_.finish(), std::move(notes_found_)};
  }

  std::string document(const GumboNode* root) {
    walk_outline(root, 0, false);
    targets_.finish();
    if (!options_.notes) {
      own_notes_.add_page("", std::move(notes_found_), in_page_place);
      own_notes_.number();
    }
    if (!notes().empty())
      for (const auto& [id, block] : note_blocks_)
        if (int label = notes().label({options_.page, id})) lifted_.try_emplace(block, label);
    Flow flow;
    blocks(root, flow, 0);
    std::string out = flow.finish();
    if (!options_.notes) {
      std::string definitions = own_notes_.definitions();
      if (!definitions.empty()) out += (out.empty() ? "" : "\n\n") + definitions;
    }
    if (!out.empty()) out += '\n';
    budget_.add_expanded(out.size());
    return out;
  }

 private:
  unsigned levels() const { return budget_.limits().max_depth; }
  NoteIndex& notes() { return options_.notes ? *options_.notes : own_notes_; }

  void enter(const GumboNode*, unsigned depth) {
    budget_.check_depth(depth);
    budget_.add_items(1);
    budget_.tick();
  }

  // A block being walked that an id stands in: what the notes need of it.
  struct NoteFrame {
    const GumboNode* node;
    PageNotes::Target target;
    std::vector<std::string> ids;
  };

  // The heading each id stands for, and what the page holds of notes: the
  // blocks ids stand in, the links in them, the links to places.
  void walk_outline(const GumboNode* node, unsigned depth, bool in_heading) {
    if (depth > budget_.limits().max_depth) return;  // the walk stops there too
    const GumboVector& children = children_of(node);
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_CDATA) {
        if (!in_heading) targets_.text();
        continue;
      }
      if (!is_element(child)) continue;
      budget_.tick();
      bool heading = !in_heading && is_heading_tag(child->v.element.tag);
      if (heading) {
        if (!frames_.empty()) frames_.back().target.holds_heading = true;
        std::string text;
        raw_text(child, text, ' ');
        std::string slug = heading_anchor(text);
        if (slug.empty()) continue;
        targets_.heading(std::move(slug));
      }
      std::string_view id = anchor_id(child);
      if (in_heading || heading) targets_.in_heading(id);
      else targets_.id(id);
      Role role = role_of(child);
      NoteMark mark = note_mark(child);
      bool frame = !in_heading && !heading && may_be_note(child, role);
      if (frame) {
        bool note = mark == NoteMark::Note || (notes_sections_ > 0 && child->v.element.tag == GUMBO_TAG_LI);
        frames_.push_back({child, {note, false, {}}, {}});
      }
      if (mark == NoteMark::Notes) ++notes_sections_;
      if (!id.empty() && !frames_.empty()) {
        frames_.back().ids.emplace_back(id);
        note_blocks_.try_emplace(std::string(id), frames_.back().node);
      }
      if (role == Role::Link) {
        std::string_view href = attribute(child, "href");
        if (href.find('#') != std::string_view::npos) {
          notes_found_.references.push_back({std::string(href), std::string(attribute(child, "id")), is_noteref(child)});
          if (!frames_.empty() && frames_.back().target.links.size() < kNoteLinks)
            frames_.back().target.links.emplace_back(href);
        }
      }
      walk_outline(child, depth + 1, in_heading || heading);
      if (mark == NoteMark::Notes) --notes_sections_;
      if (frame) close_frame();
    }
  }

  void close_frame() {
    NoteFrame done = std::move(frames_.back());
    frames_.pop_back();
    if (!frames_.empty()) {
      PageNotes::Target& outer = frames_.back().target;
      outer.holds_heading = outer.holds_heading || done.target.holds_heading;
      for (const std::string& link : done.target.links)
        if (outer.links.size() < kNoteLinks) outer.links.push_back(link);
    }
    for (std::string& id : done.ids) notes_found_.targets.try_emplace(std::move(id), done.target);
  }

  // A note's text where it stood goes to its definition instead.
  bool lift(const GumboNode* node, unsigned depth) {
    if (lifted_.empty()) return false;
    auto at = lifted_.find(node);
    if (at == lifted_.end()) return false;
    int label = at->second;
    lifted_.erase(at);
    ++lifted_count_;
    Flow inner;
    bool outer = in_note_;
    in_note_ = true;
    blocks(node, inner, depth);
    in_note_ = outer;
    notes().set_text(label, inner.finish());
    return true;
  }

  std::optional<NotePlace> place_of(std::string_view target) const {
    return options_.place ? options_.place(target) : in_page_place(target);
  }

  // Whether a child ends the inline content before it: a block, or an
  // inline element with a block inside.
  bool breaks_inline(const GumboNode* child) {
    if (!is_element(child)) return false;
    Role role = role_of(child);
    if (role == Role::Dropped) return false;
    budget_.tick();
    return is_block(role) || (role != Role::Code && role != Role::Math && holds_block(child, levels()));
  }

  // An inline element that holds blocks, in a context that holds blocks:
  // each run of inline content keeps the element's markup (a link keeps
  // its text), and so does a paragraph of inline content inside it; other
  // blocks stand between them as blocks.
  void split(const GumboNode* node, Role role, Flow& flow, unsigned depth) {
    const GumboVector& children = children_of(node);
    unsigned i = 0;
    while (i < children.length) {
      unsigned end = i;
      while (end < children.length && !breaks_inline(static_cast<const GumboNode*>(children.data[end]))) ++end;
      if (end > i) inline_element(node, role, flow.paragraph, depth, Range{i, end});
      if (end < children.length) {
        const auto* block = static_cast<const GumboNode*>(children.data[end]);
        if (role_of(block) == Role::Container && !holds_block(block, levels())) {
          enter(block, depth + 1);
          flow.flush();
          inline_element(node, role, flow.paragraph, depth + 1, Range{0, ~0u, block});
          flow.flush();
        } else {
          block_element(block, flow, depth + 1);
        }
      }
      i = end + 1;
    }
  }

  // The children of `node` in a context that holds blocks.
  void blocks(const GumboNode* node, Flow& flow, unsigned depth) {
    const GumboVector& children = children_of(node);
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      switch (child->type) {
        case GUMBO_NODE_TEXT: case GUMBO_NODE_WHITESPACE: case GUMBO_NODE_CDATA:
          flow.paragraph.add_text(child->v.text.text);
          break;
        case GUMBO_NODE_ELEMENT: case GUMBO_NODE_TEMPLATE:
          block_element(child, flow, depth + 1);
          break;
        default:
          break;
      }
    }
  }

  void block_element(const GumboNode* node, Flow& flow, unsigned depth) {
    enter(node, depth);
    if (lift(node, depth)) return;
    switch (Role role = role_of(node)) {
      case Role::Dropped: return;
      case Role::Transparent: return blocks(node, flow, depth);
      case Role::Container:
        flow.flush();
        blocks(node, flow, depth);
        flow.flush();
        return;
      case Role::Heading: {
        InlineText text(true);
        inlines(node, text, depth);
        std::string body = text.take();
        if (body.empty()) return;
        // A closing "#" run would be read as part of the heading's markup.
        if (body.back() == '#' && (body.size() < 2 || body[body.size() - 2] != '\\'))
          body.insert(body.size() - 1, "\\");
        int level = node->v.element.tag - GUMBO_TAG_H1 + 1;
        return flow.add_own_block(std::string(static_cast<size_t>(level), '#') + " " + body);
      }
      case Role::Term: {
        InlineText text(true);
        inlines(node, text, depth);
        std::string body = text.take();
        if (!body.empty()) flow.add_own_block("**" + body + "**");
        return;
      }
      case Role::BlockQuote: {
        Flow inner;
        blocks(node, inner, depth);
        std::string body = inner.finish();
        if (!body.empty()) flow.add_own_block(prefix_lines(body, "> ", "> ", ">"));
        return;
      }
      case Role::List: return flow.add_own_block(list(node, depth), true);
      case Role::Preformatted: return flow.add_own_block(preformatted(node));
      case Role::Table: return table(node, flow, depth);
      case Role::Rule: return flow.add_own_block("---");
      case Role::Break:
        if (flow.paragraph.add_break()) flow.flush();
        return;
      case Role::Math: {
        Formula f = formula(node, depth);
        if (f.display) flow.add_own_block(formula_markdown(f.tex, true));
        else flow.paragraph.add_markup(formula_markdown(f.tex, false));
        return;
      }
      default:
        if (role != Role::Code && holds_block(node, levels())) return split(node, role, flow, depth);
        return inline_element(node, role, flow.paragraph, depth);
    }
  }

  // The children of `node` where only inline content fits: blocks inside
  // are read as their inline content between spaces.
  void inlines(const GumboNode* node, InlineText& text, unsigned depth, Range range = {}) {
    const GumboVector& children = children_of(range.of(node));
    for (unsigned i = range.begin; i < std::min(children.length, range.end); ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      switch (child->type) {
        case GUMBO_NODE_TEXT: case GUMBO_NODE_WHITESPACE: case GUMBO_NODE_CDATA:
          text.add_text(child->v.text.text);
          break;
        case GUMBO_NODE_ELEMENT: case GUMBO_NODE_TEMPLATE: {
          enter(child, depth + 1);
          Role role = role_of(child);
          if (role == Role::Dropped || lift(child, depth + 1)) break;
          if (role == Role::Break) {
            text.add_break();
          } else if (role == Role::Rule) {
            text.add_space();
          } else if (role == Role::Transparent) {
            inlines(child, text, depth + 1);
          } else if (role == Role::Math) {
            Formula f = formula(child, depth + 1);
            text.add_markup(formula_markdown(f.tex, f.display));
          } else if (is_inline_markup(role)) {
            inline_element(child, role, text, depth + 1);
          } else if (role == Role::List && text.single_line()) {
            inline_list(child, text, depth + 1);
          } else {
            text.add_space();
            inlines(child, text, depth + 1);
            text.add_space();
          }
          break;
        }
        default:
          break;
      }
    }
  }

  void inline_element(const GumboNode* node, Role role, InlineText& text, unsigned depth, Range range = {}) {
    switch (role) {
      case Role::Image: return text.add_markup(image(node));
      case Role::Code: {
        std::string code;
        raw_text(node, code, ' ', range);
        std::string span = code_span(code);
        if (span.empty()) return;
        if (!code.empty() && (code.front() == ' ' || code.front() == '\n')) text.add_space();
        text.add_markup(span);
        if (!code.empty() && (code.back() == ' ' || code.back() == '\n')) text.add_space();
        return;
      }
      case Role::Link: return link(node, text, depth, range);
      case Role::Script: return script(node, text, depth, range);
      case Role::Strong: return wrapped(node, "**", text, depth, range);
      case Role::Emphasis: return wrapped(node, "*", text, depth, range);
      case Role::Strike: return wrapped(node, "~~", text, depth, range);
      default: return inlines(node, text, depth, range);
    }
  }

  // Inline content between two markers, the white space at its ends moved
  // outside them (a marker next to a space would not count).
  void wrapped(const GumboNode* node, std::string_view marker, InlineText& text, unsigned depth, Range range) {
    InlineText inner(text.single_line(), false);
    inlines(node, inner, depth, range);
    bool leading = inner.leading_space(), trailing = inner.trailing_space();
    std::string body = inner.take();
    if (leading) text.add_space();
    if (!body.empty()) text.add_markup(std::string(marker) + body + std::string(marker));
    if (trailing) text.add_space();
  }

  // Raised or lowered text: characters of its kind (x², H₂O), else a word
  // of its own beside the letters it is set against.
  void script(const GumboNode* node, InlineText& text, unsigned depth, Range range) {
    std::string raw;
    raw_text(node, raw, ' ', range);
    std::string word = one_line(raw);
    Script kind = node->v.element.tag == GUMBO_TAG_SUP ? Script::Super : Script::Sub;
    // Markup inside (a note's link) stays, around the text as it is.
    const GumboVector& children = children_of(range.of(node));
    bool text_only = std::all_of(children.data, children.data + children.length, [](void* child) {
      return !is_element(static_cast<const GumboNode*>(child));
    });
    std::optional<std::string> raised = text_only ? unicode_script(word, kind) : std::nullopt;
    if (raised) {
      if (raw.front() != word.front()) text.add_space();
      text.add_markup(*raised);
      if (raw.back() != word.back()) text.add_space();
      return;
    }
    if (text.ends_with_letter() && starts_with_letter(word)) text.add_space();
    inlines(node, text, depth, range);
    if (ends_with_letter(word)) text.end_word();
  }

  std::string target(std::string_view raw, bool image) {
    if (!is_safe_target(raw, image)) return {};
    if (options_.rewrite_target) return options_.rewrite_target(raw, image);
    return std::string(raw);
  }

  // An in-page target "#id" as the anchor of the heading the id stands
  // for; none when the page has no such id.
  std::string in_page_target(std::string_view fragment) {
    const auto& by_id = (options_.anchors ? *options_.anchors : targets_.anchors()).by_id;
    auto found = by_id.find(fragment);
    if (found == by_id.end()) found = by_id.find(text::percent_decoded(fragment));
    if (found == by_id.end() || found->second.empty()) return {};
    return "#" + found->second;
  }

  void link(const GumboNode* node, InlineText& text, unsigned depth, Range range) {
    std::string_view href = attribute(node, "href");
    if (!href.empty() && !notes().empty())
      if (std::optional<NotePlace> place = place_of(href)) {
        if (int label = notes().label(*place)) {
          // A reference shows the note's mark, whatever its own text.
          if (range.whole() || range.begin == 0) text.add_markup("[^" + std::to_string(label) + "]");
          return;
        }
        if (in_note_ && notes().is_reference(*place)) return;  // the note's way back
      }
    std::string to = href.empty()           ? std::string()
                     : href.front() == '#' ? in_page_target(href.substr(1))
                                           : target(href, false);
    if (to.empty()) return inlines(node, text, depth, range);
    InlineText inner(text.single_line(), false);
    inlines(node, inner, depth, range);
    bool leading = inner.leading_space(), trailing = inner.trailing_space();
    std::string body = inner.take();
    if (body.empty()) {
      // A run between the blocks of a link shows nothing; a link without
      // any text shows its target.
      if (!range.whole()) {
        if (leading || trailing) text.add_space();
        return;
      }
      append_escaped(body, to, false);
    }
    if (leading) text.add_space();
    text.add_markup("[" + body + "](" + link_destination(to) + title_suffix(attribute(node, "title")) + ")");
    if (trailing) text.add_space();
  }

  Formula formula(const GumboNode* math, unsigned depth) { return mathml_formula(math_tree(math, budget_, depth)); }

  std::string image(const GumboNode* node) {
    std::string_view src = attribute(node, "src");
    if (src.empty()) src = attribute(node, "data-src");
    if (options_.picture && !src.empty())
      if (std::optional<std::string> kept = options_.picture(src, attribute(node, "alt"))) return *kept;
    std::string to = src.empty() ? std::string() : target(src, true);
    std::string alt;
    append_escaped(alt, one_line(attribute(node, "alt")), false);
    if (to.empty()) return alt;
    return "![" + alt + "](" + link_destination(to) + title_suffix(attribute(node, "title")) + ")";
  }

  // The text of `node` as it stands, a line break element read as `brk`.
  void raw_text(const GumboNode* node, std::string& out, char brk, Range range = {}) {
    const GumboVector& children = children_of(range.of(node));
    for (unsigned i = range.begin; i < std::min(children.length, range.end); ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE || child->type == GUMBO_NODE_CDATA) {
        out += child->v.text.text;
      } else if (is_element(child)) {
        budget_.tick();
        Role role = role_of(child);
        if (role == Role::Break) out += brk;
        else if (role != Role::Dropped && role != Role::Math) raw_text(child, out, brk);
      }
    }
  }

  std::string preformatted(const GumboNode* node) {
    std::string code;
    raw_text(node, code, '\n');
    std::string language = code_language(node);
    if (language.empty()) {
      const GumboVector& children = children_of(node);
      for (unsigned i = 0; i < children.length && language.empty(); ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (is_element(child) && child->v.element.tag == GUMBO_TAG_CODE) language = code_language(child);
      }
    }
    while (!code.empty() && code.back() == '\n') code.pop_back();
    return code_fence(code, language);
  }

  std::string list(const GumboNode* node, unsigned depth) {
    bool ordered = node->v.element.tag == GUMBO_TAG_OL;
    long number = 1;
    if (ordered) {
      std::string_view start = attribute(node, "start");
      if (!start.empty()) number = std::clamp(std::strtol(std::string(start).c_str(), nullptr, 10), 0L, 999'999'999L);
    }
    std::vector<std::string> items;
    bool loose = false;
    list_children(node, depth, [&](const GumboNode* child) {
      if (lift(child, depth + 1)) return;
      Flow inner(true);
      size_t lifted = lifted_count_;
      if (child->v.element.tag == GUMBO_TAG_LI) blocks(child, inner, depth + 1);
      else block_element(child, inner, depth + 1);
      std::string body = inner.finish();
      // An item that held only a note has moved with it.
      if (body.empty() && lifted_count_ != lifted) return;
      // A list written straight into a list belongs to the item before it.
      bool nested_list = child->v.element.tag != GUMBO_TAG_LI && role_of(child) == Role::List;
      if (nested_list && !items.empty()) {
        items.back() += "\n" + prefix_lines(body, "  ", "  ", "");
        return;
      }
      std::string marker = ordered ? std::to_string(number++) + "." : "-";
      std::string indent(marker.size() + 1, ' ');
      loose = loose || body.find("\n\n") != std::string::npos;
      items.push_back(body.empty() ? marker : prefix_lines(body, marker + " ", indent, ""));
    });
    std::string out;
    for (const std::string& item : items) {
      if (!out.empty()) out += loose ? "\n\n" : "\n";
      out += item;
    }
    return out;
  }

  // The elements of a list (its items, and what a page puts beside them).
  template <class Child>
  void list_children(const GumboNode* list, unsigned depth, Child each) {
    const GumboVector& children = children_of(list);
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (!is_element(child)) continue;
      enter(child, depth + 1);
      if (role_of(child) != Role::Dropped) each(child);
    }
  }

  // A list where only one line fits (a table cell): its items on it, each
  // after its marker.
  void inline_list(const GumboNode* node, InlineText& text, unsigned depth) {
    bool ordered = node->v.element.tag == GUMBO_TAG_OL;
    std::uint64_t number = 0;
    list_children(node, depth, [&](const GumboNode* child) {
      text.add_space();
      if (child->v.element.tag == GUMBO_TAG_LI) text.add_markup(inline_list_marker(ordered, ++number));
      text.add_space();
      inlines(child, text, depth + 1);
      text.add_space();
    });
  }

  struct Row {
    std::vector<std::string> cells;
    std::vector<Align> align;
    bool header = false;
  };

  void collect_rows(const GumboNode* node, std::vector<Row>& rows, bool in_head, unsigned depth) {
    const GumboVector& children = children_of(node);
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (!is_element(child)) continue;
      enter(child, depth + 1);
      switch (child->v.element.tag) {
        case GUMBO_TAG_THEAD: collect_rows(child, rows, true, depth + 1); break;
        case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT: collect_rows(child, rows, false, depth + 1); break;
        case GUMBO_TAG_TR: rows.push_back(row(child, in_head, depth + 1)); break;
        default: break;
      }
    }
  }

  Row row(const GumboNode* tr, bool in_head, unsigned depth) {
    Row r;
    bool all_th = true;
    const GumboVector& children = children_of(tr);
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* cell = static_cast<const GumboNode*>(children.data[i]);
      if (!is_element(cell) || (cell->v.element.tag != GUMBO_TAG_TD && cell->v.element.tag != GUMBO_TAG_TH)) continue;
      enter(cell, depth + 1);
      all_th = all_th && cell->v.element.tag == GUMBO_TAG_TH;
      InlineText text(true, false);
      inlines(cell, text, depth + 1);
      r.cells.push_back(escape_cell_pipes(text.take()));
      r.align.push_back(cell_align(cell));
      long span = std::strtol(std::string(attribute(cell, "colspan")).c_str(), nullptr, 10);
      for (long s = 1; s < std::min(span, 64L); ++s) {
        r.cells.emplace_back();
        r.align.push_back(Align::None);
      }
    }
    r.header = in_head || (all_th && !r.cells.empty());
    budget_.add_items(r.cells.size());
    return r;
  }

  void table(const GumboNode* node, Flow& flow, unsigned depth) {
    const GumboVector& children = children_of(node);
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (is_element(child) && child->v.element.tag == GUMBO_TAG_CAPTION) {
        InlineText caption(true);
        inlines(child, caption, depth + 1);
        flow.add_own_block(caption.take());
      }
    }
    std::vector<Row> rows;
    collect_rows(node, rows, false, depth);
    std::erase_if(rows, [](const Row& r) { return r.cells.empty(); });
    if (rows.empty()) return;
    PipeTable out;
    // The first row is the header, as a pipe table needs one; a header row
    // further down moves up to it.
    auto head = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.header; });
    if (head != rows.end() && head != rows.begin()) std::rotate(rows.begin(), head, head + 1);
    out.align = rows[0].align;
    for (Row& r : rows) out.rows.push_back(std::move(r.cells));
    flow.add_own_block(out.render());
  }

  Budget& budget_;
  const HtmlOptions& options_;
  HeadingTargets targets_;
  // Notes: found by the outline, the page's own when the options share
  // none, the blocks that become note definitions by their labels.
  PageNotes notes_found_;
  std::vector<NoteFrame> frames_;
  int notes_sections_ = 0;
  std::map<std::string, const GumboNode*, std::less<>> note_blocks_;  // id → the block it stands in
  NoteIndex own_notes_;
  std::map<const GumboNode*, int> lifted_;
  size_t lifted_count_ = 0;
  bool in_note_ = false;
};

}  // namespace

namespace {

// Parses the page under the budget and gives its root to `use`.
template <class Use>
auto with_parsed(std::string_view page, Budget& budget, const HtmlOptions& options, Use use) {
  budget.check_input(page.size());
  std::string expanded;
  if (options.xhtml || looks_like_xhtml(page)) expanded = expand_self_closing(page);
  std::string_view html = expanded.empty() ? page : expanded;
  // Far past the limit the parse alone would take minutes; near it the
  // walk below measures the real depth.
  std::uint64_t far = std::uint64_t{budget.limits().max_depth} * 8 + 1;
  if (std::uint64_t depth = estimate_nesting(html, far); depth >= far) budget.check_depth(depth);
  GumboDocument document(html, budget);
  Renderer renderer(budget, options);
  return use(renderer, document.root());
}

}  // namespace

std::string html_to_markdown(std::string_view page, Budget& budget, const HtmlOptions& options) {
  return with_parsed(page, budget, options,
                     [](Renderer& r, const GumboNode* root) { return r.document(root); });
}

PageOutline html_outline(std::string_view page, Budget& budget, const HtmlOptions& options) {
  return with_parsed(page, budget, options, [](Renderer& r, const GumboNode* root) { return r.outline(root); });
}

std::string html_to_markdown(std::string_view html) {
  Budget budget;
  return html_to_markdown(html, budget);
}

}  // namespace quillnest::convert
