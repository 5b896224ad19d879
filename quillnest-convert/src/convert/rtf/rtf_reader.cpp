// RTF to Markdown in one pass over the bytes. Each group carries its
// character and paragraph formatting and its destination; paragraphs are
// written as their marks (\par) are met, with what their style, outline
// level and list say of them. Headings come from outline levels and the
// stylesheet, lists from the list tables (or the older \pn numbering),
// code blocks from code styles and monospace fonts, tables from \cell and
// \row, links from HYPERLINK fields; footnotes become note definitions at
// the end. Text is Unicode (\uN, its fallback skipped as \ucN says) or
// bytes in the code page of their font or the document. Pictures go with
// the Markdown (those of a type no note shows leave their alternative
// text). Destinations that hold no text of the document (headers, the
// fallbacks of pictures and shapes, document properties, any unknown \*
// one) are skipped.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "convert/convert_error.hpp"
#include "convert/markdown/block_writer.hpp"
#include "convert/markdown/markdown_text.hpp"
#include "convert/office/field_code.hpp"
#include "convert/pictures.hpp"
#include "convert/readers.hpp"
#include "convert/rtf/code_pages.hpp"
#include "convert/rtf/rtf_lexer.hpp"
#include "convert/rtf/rtf_tables.hpp"
#include "convert/text/encoding.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace quillnest::convert {

namespace {

enum class Dest : std::uint8_t {
  Body,  // the text of the document or of a note
  FontTable,
  StyleSheet,
  ListTable,
  ListOverrides,
  FieldInstruction,
  Picture,  // its data in hexadecimal or binary; its shape properties hold the alternative text
  ShapeName,
  ShapeValue,
  Numbering,    // a paragraph's older numbering (\pn)
  UnicodePair,  // \upr: only its \ud alternative is read
};

bool takes_text(Dest d) {
  return d == Dest::Body || d == Dest::FontTable || d == Dest::StyleSheet || d == Dest::FieldInstruction ||
         d == Dest::ShapeName || d == Dest::ShapeValue;
}

struct CharFormat {
  bool bold = false, italic = false, strike = false, hidden = false;
  bool monospace = false;   // of the font
  bool code_style = false;  // a character style of code
  Script script = Script::None;
  int code_page = 0;        // of the font; 0: the document's

  TextStyle style() const { return {bold, italic, strike, monospace || code_style, script}; }
};

// Word 6's numbering: a paragraph numbered or bulleted, or one that
// belongs to the item before it without a number of its own.
enum class OldList : std::uint8_t { None, Bullet, Numbered, Continued };

struct ParaFormat {
  int style = 0;
  int outline = -1;  // 0 to 8 a heading, 9 body text, -1 as the style says
  int list = 0;      // \ls; 0 for none
  int level = 0;     // \ilvl
  OldList old_list = OldList::None;
  int old_level = 0;
  int old_start = 1;
  int table_level = 0;  // 1 in a table, 2 in a table in one of its cells, ...
  bool drop_cap = false;  // the first letters of the paragraph after it
};

struct Group {
  CharFormat chr;
  ParaFormat para;
  Dest dest = Dest::Body;
  int unicode_skip = 1;  // \uc
};

// The control words read; the destinations come first, up to Upr.
enum class W : std::uint8_t {
  Skip,  // a destination that holds nothing of the document's text
  Fonttbl, Stylesheet, Listtable, Listoverridetable, Field, Fldinst, Fldrslt, Footnote, Pict, Sn, Sv, Pn, Upr,
  Read,  // a destination read as it stands (\ud, \shppict, \picprop)
  Ansi, Mac, Pc, Pca, Ansicpg, Deff, Uc, U,
  Par, Sect, Page, Line, Tab, Cell, Row, Nestcell, Nestrow,
  Emdash, Endash, Emspace, Enspace, Qmspace, Bullet, Lquote, Rquote, Ldblquote, Rdblquote,
  Plain, B, I, Strike, Striked, V, F, Cs, Super, Sub, Nosupersub,
  Pard, S, Outlinelevel, Ls, Ilvl, Intbl, Itap, Pnlvlblt, Pnlvlbody, Pnlvl, Pnlvlcont, Pnstart, Dropcapt,
  Fcharset, Cpg, Sbasedon, List, Listlevel, Levelnfc, Levelstartat, Listid, Listoverride,
};

const std::unordered_map<std::string_view, W>& words() {
  static const std::unordered_map<std::string_view, W> table = [] {
    std::unordered_map<std::string_view, W> t = {
        {"fonttbl", W::Fonttbl}, {"stylesheet", W::Stylesheet}, {"listtable", W::Listtable},
        {"listoverridetable", W::Listoverridetable}, {"field", W::Field}, {"fldinst", W::Fldinst},
        {"fldrslt", W::Fldrslt}, {"footnote", W::Footnote}, {"pict", W::Pict}, {"sn", W::Sn}, {"sv", W::Sv},
        {"pn", W::Pn}, {"upr", W::Upr}, {"ud", W::Read}, {"shppict", W::Read}, {"picprop", W::Read},
        {"nesttableprops", W::Read},
        {"ansi", W::Ansi}, {"mac", W::Mac}, {"pc", W::Pc}, {"pca", W::Pca}, {"ansicpg", W::Ansicpg},
        {"deff", W::Deff}, {"uc", W::Uc}, {"u", W::U},
        {"par", W::Par}, {"sect", W::Sect}, {"page", W::Page}, {"line", W::Line}, {"lbr", W::Line},
        {"tab", W::Tab}, {"cell", W::Cell}, {"row", W::Row}, {"nestcell", W::Nestcell}, {"nestrow", W::Nestrow},
        {"emdash", W::Emdash}, {"endash", W::Endash}, {"emspace", W::Emspace}, {"enspace", W::Enspace},
        {"qmspace", W::Qmspace}, {"bullet", W::Bullet}, {"lquote", W::Lquote}, {"rquote", W::Rquote},
        {"ldblquote", W::Ldblquote}, {"rdblquote", W::Rdblquote},
        {"plain", W::Plain}, {"b", W::B}, {"i", W::I}, {"strike", W::Strike}, {"striked", W::Striked},
        {"v", W::V}, {"deleted", W::V}, {"f", W::F}, {"cs", W::Cs}, {"super", W::Super}, {"sub", W::Sub},
        {"nosupersub", W::Nosupersub},
        {"pard", W::Pard}, {"s", W::S}, {"outlinelevel", W::Outlinelevel}, {"ls", W::Ls}, {"ilvl", W::Ilvl},
        {"intbl", W::Intbl}, {"itap", W::Itap}, {"pnlvlblt", W::Pnlvlblt}, {"pnlvlbody", W::Pnlvlbody},
        {"pnlvl", W::Pnlvl}, {"pnlvlcont", W::Pnlvlcont}, {"pnstart", W::Pnstart}, {"dropcapt", W::Dropcapt},
        {"fcharset", W::Fcharset}, {"cpg", W::Cpg}, {"sbasedon", W::Sbasedon}, {"list", W::List},
        {"listlevel", W::Listlevel}, {"levelnfc", W::Levelnfc}, {"levelnfcn", W::Levelnfc},
        {"levelstartat", W::Levelstartat}, {"listid", W::Listid}, {"listoverride", W::Listoverride},
    };
    // Page furniture, document properties, the fallbacks of lists, shapes,
    // objects and nested tables for older readers, and the parts of tables
    // read here that hold text of their own.
    for (std::string_view skipped :
         {"info", "colortbl", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
          "pntext", "pntxta", "pntxtb", "listtext", "nonshppict", "shprslt", "shpinst", "author", "operator",
          "title", "subject", "keywords", "comment", "doccomm", "company", "creatim", "revtim", "printim",
          "buptim", "filetbl", "revtbl", "txe", "xe", "tc", "rxe", "leveltext", "levelnumbers", "listname",
          "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "objdata", "objclass", "objname",
          "bkmkstart", "bkmkend", "annotation", "atnid", "atnauthor", "atndate", "atntime", "atnref", "atnicn",
          "fldtype", "datafield", "template", "do", "background", "themedata", "colorschememapping",
          "latentstyles", "datastore", "xmlnstbl", "rsidtbl", "generator", "mmathPr", "pgdsctbl", "listpicture",
          "pnseclvl", "falt", "panose", "fname", "private", "nonesttables"})
      t.emplace(skipped, W::Skip);
    return t;
  }();
  return table;
}

bool toggle(const RtfToken& t) { return !t.has_param || t.param != 0; }

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A link being filled: the result of a HYPERLINK field.
struct Link {
  RichText text;
  std::string target;
  size_t group;  // the depth of the group that ends it
};

// A table being read: its rows, the row and the cell being filled.
struct TableBuild {
  PipeTable table;
  std::vector<std::string> row;
  std::string cell;  // the cell's paragraphs so far, on one line
  bool has_cell = false;
};

// The body or one note: its blocks, the paragraph being read and the
// tables being built.
struct Story {
  BlockWriter out;
  RichText para;
  std::vector<Link> links;
  // [0] the table, [n] the one nested n deep in a cell of [n - 1].
  std::vector<TableBuild> tables = std::vector<TableBuild>(1);
  // The nested tables in the order they began, written after the table
  // they stood in; `slots[n - 1]` is where tables[n] goes.
  std::vector<PipeTable> nested;
  std::vector<size_t> slots;
  size_t group = 0;  // a note's group depth; 0 for the body
  size_t note = 0;   // its index among the notes
  ListNumbers old_numbers;
  bool after_old_item = false;
  RichText drop_cap;  // waiting for the paragraph it begins
};

struct Field {
  std::string instr;
  size_t group;
};

class RtfReader {
 public:
  RtfReader(std::string_view bytes, Budget& budget, Pictures& pictures)
      : bytes_(bytes), lexer_(bytes), budget_(budget), pictures_(pictures) {}

  std::string read() {
    size_t start = 0;
    if (bytes_.starts_with("\xEF\xBB\xBF")) start = 3;
    while (start < bytes_.size() && (bytes_[start] == ' ' || bytes_[start] == '\t' || bytes_[start] == '\r' ||
                                     bytes_[start] == '\n'))
      ++start;
    if (bytes_.substr(start, 5) != "{\\rtf") throw ConvertError::malformed("RTF", "not an RTF file");
    lexer_ = RtfLexer(bytes_.substr(start));
    stories_.emplace_back();
    // The Markdown is smaller than the RTF; room never written costs no memory.
    stories_.back().out.reserve(bytes_.size());

    bool done = false;
    while (!done) {
      budget_.tick();
      RtfToken t = lexer_.next();
      switch (t.kind) {
        case RtfToken::Kind::End: done = true; break;
        case RtfToken::Kind::Open: open_group(); break;
        case RtfToken::Kind::Close: done = close_group(); break;
        case RtfToken::Kind::Text: text(t.text); break;
        case RtfToken::Kind::Byte: byte(t.byte); break;
        case RtfToken::Kind::Binary: binary(t.text); break;
        case RtfToken::Kind::Word: word(t); break;
        case RtfToken::Kind::Symbol: symbol(t.byte); break;
      }
    }
    flush();
    // A document cut short ends its notes and its body where it stops.
    while (stories_.size() > 1) end_note();
    Story& body = stories_.back();
    finish_story(body, para());
    for (size_t i = 0; i < notes_.size(); ++i) body.out.note(static_cast<int>(i + 1), notes_[i]);
    std::string markdown = body.out.finish();
    budget_.add_expanded(markdown.size());
    return markdown;
  }

 private:
  Group& top() { return groups_.back(); }
  // The paragraph formatting in effect, also after the last group.
  const ParaFormat& para() const { return groups_.empty() ? last_para_ : groups_.back().para; }
  Story& story() { return stories_.back(); }
  size_t depth() const { return groups_.size(); }
  RichText& target() {
    Story& s = story();
    return s.links.empty() ? s.para : s.links.back().text;
  }

  // ---- groups

  void open_group() {
    flush();
    skip_ = 0;
    first_ = true;
    if (groups_.empty()) {
      groups_.emplace_back();
      return;
    }
    if (top().dest == Dest::UnicodePair) {
      // The alternative for readers without Unicode is not read.
      if (!lexer_.at("\\*\\ud")) {
        lexer_.skip_group();
        return;
      }
      budget_.check_depth(depth() + 1);
      Group inner = top();
      inner.dest = upr_outer_;
      groups_.push_back(inner);
      return;
    }
    budget_.check_depth(depth() + 1);
    Group inner = top();
    groups_.push_back(inner);
    if (top().dest == Dest::StyleSheet && depth() == stylesheet_depth_ + 1) styles_.begin();
  }

  // True at the end of the document's own group.
  bool close_group() {
    flush();
    skip_ = 0;
    first_ = false;
    if (groups_.empty()) return false;
    size_t d = depth();
    Group closing = top();
    Story& s = story();
    if (!s.links.empty() && s.links.back().group == d) close_link(s);
    if (!fields_.empty() && fields_.back().group == d) fields_.pop_back();
    if (stories_.size() > 1 && s.group == d) end_note();
    if (closing.dest == Dest::StyleSheet && d == stylesheet_depth_ + 1) styles_.end();
    if (closing.dest == Dest::ShapeValue && shape_name_ == "wzDescription") picture_alt_ = shape_value_;
    groups_.pop_back();
    if (groups_.empty()) {
      last_para_ = closing.para;
      return true;
    }
    if (closing.dest == Dest::FontTable && d == font_table_depth_) {
      set_font(top().chr, default_font_);
    } else if (closing.dest == Dest::Picture && d == picture_depth_) {
      end_picture();
    } else if (closing.dest == Dest::Numbering) {
      top().para.old_list = closing.para.old_list;
      top().para.old_level = closing.para.old_level;
      top().para.old_start = closing.para.old_start;
    }
    return false;
  }

  // The rest of the current group is not read.
  void skip_rest() {
    if (top().dest == Dest::StyleSheet && depth() == stylesheet_depth_ + 1) styles_.discard();
    lexer_.skip_group();
    close_group();
  }

  // ---- text

  int code_page() const {
    int page = groups_.empty() ? 0 : groups_.back().chr.code_page;
    return page ? page : document_page_;
  }

  void text(std::string_view bytes) {
    first_ = false;
    if (skip_ > 0) {
      size_t n = std::min<size_t>(static_cast<size_t>(skip_), bytes.size());
      bytes.remove_prefix(n);
      skip_ -= static_cast<int>(n);
    }
    if (bytes.empty() || groups_.empty()) return;
    if (top().dest == Dest::Picture) {
      picture_hex(bytes);
      return;
    }
    if (!takes_text(top().dest)) return;
    high_surrogate_ = 0;
    int page = code_page();
    if (!pending_.empty() && page != pending_page_) flush();
    if (pending_.empty() && is_ascii(bytes)) {
      deliver(bytes);
      return;
    }
    pending_ += bytes;
    pending_page_ = page;
  }

  void byte(unsigned char b) {
    first_ = false;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    // Control characters are no text in any code page (and a NUL would
    // read as a picture's mark).
    if (b < 0x20 && b != '\t') return;
    if (groups_.empty() || !takes_text(top().dest)) return;
    high_surrogate_ = 0;
    int page = code_page();
    if (!pending_.empty() && page != pending_page_) flush();
    pending_ += static_cast<char>(b);
    pending_page_ = page;
  }

  // Bytes of a code page are decoded together, so that the two bytes of
  // a character of a double-byte code page stay one.
  void flush() {
    if (pending_.empty()) return;
    auto it = decoders_.find(pending_page_);
    if (it == decoders_.end())
      it = decoders_.emplace(pending_page_, TextDecoder(code_page_encoding(pending_page_))).first;
    Decoded decoded = it->second.decode(pending_);
    pending_.clear();
    deliver(decoded.text);
  }

  void unicode(std::int32_t value) {
    flush();
    skip_ = top().unicode_skip;
    if (!takes_text(top().dest)) return;
    // A signed or unsigned 16-bit number.
    char32_t cp = value < -32768 || value > 65535 ? 0xFFFD : static_cast<char32_t>(value < 0 ? value + 65536 : value);
    if (cp >= 0xD800 && cp < 0xDC00) {
      high_surrogate_ = cp;
      return;
    }
    if (cp >= 0xDC00 && cp < 0xE000) {
      cp = high_surrogate_ ? 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00) : 0xFFFD;
    }
    high_surrogate_ = 0;
    if (cp < 0x20 && cp != '\t') return;
    deliver_char(cp);
  }

  void deliver_char(char32_t cp) {
    std::string utf8;
    text::append_utf8(utf8, cp);
    deliver(utf8);
  }

  // Decoded text, to wherever the destination puts it.
  void deliver(std::string_view utf8) {
    Group& g = top();
    switch (g.dest) {
      case Dest::Body:
        if (!g.chr.hidden) target().add_text(utf8, g.chr.style());
        break;
      case Dest::FontTable: fonts_.name(utf8); break;
      case Dest::StyleSheet: styles_.name(utf8); break;
      case Dest::FieldInstruction:
        if (!fields_.empty()) fields_.back().instr += utf8;
        break;
      case Dest::ShapeName: shape_name_ += utf8; break;
      case Dest::ShapeValue: shape_value_ += utf8; break;
      default: break;
    }
  }

  void symbol(unsigned char c) {
    flush();
    if (c == '*') {
      optional_ = true;
      return;
    }
    first_ = false;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (c) {
      case '\\': case '{': case '}': text(std::string_view(reinterpret_cast<const char*>(&c), 1)); break;
      case '~': if (takes_text(top().dest)) deliver_char(0x00A0); break;
      case '_': if (takes_text(top().dest)) deliver("-"); break;
      default: break;  // \- optional hyphen, \: index subentry, \| formula
    }
  }

  // ---- control words

  void word(const RtfToken& t) {
    flush();
    bool optional = std::exchange(optional_, false);
    bool first = std::exchange(first_, false);
    if (groups_.empty()) return;
    auto it = words().find(t.text);
    if (it == words().end()) {
      if (optional && first) skip_rest();
      else skip_ = 0;
      return;
    }
    W w = it->second;
    // A destination begins its group; elsewhere its word means nothing.
    if (w <= W::Upr && !first) return;
    if (skip_ > 0) {
      // A character of a Unicode character's fallback.
      if (w == W::Tab || (w >= W::Emdash && w <= W::Rdblquote)) {
        --skip_;
        return;
      }
      skip_ = 0;
    }
    Group& g = top();
    Dest dest = g.dest;
    int param = t.param;
    switch (w) {
      case W::Skip: skip_rest(); break;
      case W::Fonttbl:
        g.dest = Dest::FontTable;
        font_table_depth_ = depth();
        break;
      case W::Stylesheet:
        g.dest = Dest::StyleSheet;
        stylesheet_depth_ = depth();
        break;
      case W::Listtable: g.dest = Dest::ListTable; break;
      case W::Listoverridetable: g.dest = Dest::ListOverrides; break;
      case W::Field: fields_.push_back({{}, depth()}); break;
      case W::Fldinst: g.dest = Dest::FieldInstruction; break;
      case W::Fldrslt: field_result(); break;
      case W::Footnote: begin_note(); break;
      case W::Pict:
        g.dest = Dest::Picture;
        picture_depth_ = depth();
        picture_alt_.clear();
        picture_bytes_.clear();
        picture_high_ = -1;
        break;
      case W::Sn:
        g.dest = Dest::ShapeName;
        shape_name_.clear();
        break;
      case W::Sv:
        g.dest = Dest::ShapeValue;
        shape_value_.clear();
        break;
      case W::Pn: g.dest = Dest::Numbering; break;
      case W::Upr:
        upr_outer_ = g.dest;
        g.dest = Dest::UnicodePair;
        break;
      case W::Read: break;

      case W::Ansi: document_page_ = 1252; break;
      case W::Mac: document_page_ = 10000; break;
      case W::Pc: document_page_ = 437; break;
      case W::Pca: document_page_ = 850; break;
      case W::Ansicpg:
        if (param > 0) document_page_ = param;
        break;
      case W::Deff: default_font_ = param; break;
      case W::Uc: g.unicode_skip = std::clamp(param, 0, 255); break;
      case W::U: unicode(param); break;

      case W::Par: case W::Sect:
        if (dest == Dest::Body) end_paragraph();
        break;
      case W::Page:
        if (dest == Dest::Body && !story().para.empty()) end_paragraph();
        break;
      case W::Line:
        if (dest == Dest::Body && !g.chr.hidden) target().add_break();
        break;
      case W::Tab: if (takes_text(dest)) deliver("\t"); break;
      case W::Cell: if (dest == Dest::Body) end_cell(story(), 1, &g.para); break;
      case W::Row: if (dest == Dest::Body) end_row(story(), 1); break;
      case W::Nestcell: if (dest == Dest::Body) end_cell(story(), std::max(g.para.table_level, 2), &g.para); break;
      // In the group of the nested row's properties, which ends the row.
      case W::Nestrow: if (dest == Dest::Body) end_row(story(), std::max(g.para.table_level, 2)); break;
      case W::Emdash: character(0x2014); break;
      case W::Endash: character(0x2013); break;
      case W::Emspace: character(0x2003); break;
      case W::Enspace: character(0x2002); break;
      case W::Qmspace: character(0x2005); break;
      case W::Bullet: character(0x2022); break;
      case W::Lquote: character(0x2018); break;
      case W::Rquote: character(0x2019); break;
      case W::Ldblquote: character(0x201C); break;
      case W::Rdblquote: character(0x201D); break;

      case W::Plain:
        g.chr = CharFormat{};
        set_font(g.chr, default_font_);
        break;
      case W::B: g.chr.bold = toggle(t); break;
      case W::I: g.chr.italic = toggle(t); break;
      case W::Strike: g.chr.strike = toggle(t); break;
      case W::Striked: g.chr.strike = t.has_param && param != 0; break;
      case W::V: g.chr.hidden = toggle(t); break;
      case W::Super: g.chr.script = Script::Super; break;
      case W::Sub: g.chr.script = Script::Sub; break;
      case W::Nosupersub: g.chr.script = Script::None; break;
      case W::F:
        if (dest == Dest::FontTable) fonts_.begin(param);
        else if (dest == Dest::StyleSheet) styles_.monospace(fonts_.font(param).monospace);
        else set_font(g.chr, param);
        break;
      case W::Cs:
        if (dest == Dest::StyleSheet) styles_.character_style(param);
        else g.chr.code_style = styles_.code_character(param);
        break;

      case W::Pard: g.para = ParaFormat{}; break;
      case W::S:
        if (dest == Dest::StyleSheet) styles_.paragraph_style(param);
        else g.para.style = param;
        break;
      case W::Outlinelevel:
        if (dest == Dest::StyleSheet) styles_.outline(param);
        else g.para.outline = param;
        break;
      case W::Ls:
        if (dest == Dest::ListOverrides) lists_.override_number(param);
        else g.para.list = param;
        break;
      case W::Ilvl: g.para.level = std::clamp(param, 0, 8); break;
      case W::Intbl: g.para.table_level = std::max(g.para.table_level, 1); break;
      case W::Itap: g.para.table_level = std::clamp(param, 0, 64); break;
      case W::Pnlvlblt: old_list(g.para, OldList::Bullet, 1); break;
      case W::Pnlvlbody: old_list(g.para, OldList::Numbered, 1); break;
      // A level of a multilevel list, or of numbered headings (which stay headings).
      case W::Pnlvl: old_list(g.para, OldList::Numbered, t.has_param ? param : 1); break;
      case W::Pnlvlcont: old_list(g.para, OldList::Continued, 1); break;
      case W::Pnstart: g.para.old_start = std::max(param, 0); break;
      case W::Dropcapt: g.para.drop_cap = param > 0; break;

      case W::Fcharset: if (dest == Dest::FontTable) fonts_.charset(param); break;
      case W::Cpg: if (dest == Dest::FontTable) fonts_.code_page(param); break;
      case W::Sbasedon: if (dest == Dest::StyleSheet) styles_.based_on(param); break;
      case W::List: if (dest == Dest::ListTable) lists_.begin_list(); break;
      case W::Listlevel: if (dest == Dest::ListTable) lists_.begin_level(); break;
      case W::Levelnfc: if (dest == Dest::ListTable) lists_.level_format(param); break;
      case W::Levelstartat: if (dest == Dest::ListTable) lists_.level_start(param); break;
      case W::Listid:
        if (dest == Dest::ListTable) lists_.list_id(param);
        else if (dest == Dest::ListOverrides) lists_.override_list(param);
        break;
      case W::Listoverride: if (dest == Dest::ListOverrides) lists_.begin_override(); break;
    }
  }

  static void old_list(ParaFormat& p, OldList kind, int level) {
    p.old_list = kind;
    p.old_level = std::clamp(level - 1, 0, 8);
  }

  void character(char32_t cp) {
    if (takes_text(top().dest)) deliver_char(cp);
  }

  void set_font(CharFormat& chr, int id) const {
    RtfFonts::Font f = fonts_.font(id);
    chr.code_page = f.code_page;
    chr.monospace = f.monospace;
  }

  // ---- pictures

  void picture_hex(std::string_view hex) {
    for (char c : hex) {
      int digit = text::hex_value(c);
      if (digit < 0) continue;  // white space between the digits
      if (picture_bytes_.size() > kMaxPictureBytes) return;  // too large to keep: left out
      if (picture_high_ < 0) {
        picture_high_ = digit;
      } else {
        picture_bytes_ += static_cast<char>(picture_high_ << 4 | digit);
        picture_high_ = -1;
      }
    }
  }

  void binary(std::string_view data) {
    flush();
    if (skip_ > 0) {
      --skip_;
      return;
    }
    if (!groups_.empty() && top().dest == Dest::Picture && picture_bytes_.size() <= kMaxPictureBytes)
      picture_bytes_.append(data.substr(0, kMaxPictureBytes + 1 - picture_bytes_.size()));
  }

  // Where the picture stood, its mark, or its alternative text when it
  // cannot be kept.
  void end_picture() {
    std::string bytes = std::exchange(picture_bytes_, {});
    std::string alt = std::exchange(picture_alt_, {});
    picture_high_ = -1;
    if (top().dest != Dest::Body || top().chr.hidden) return;
    target().add_markup(pictures_.add(std::move(bytes), alt));
  }

  // ---- fields and notes

  void field_result() {
    if (fields_.empty() || !is_field_hyperlink(fields_.back().instr)) return;
    story().links.push_back({{}, hyperlink_field_target(fields_.back().instr), depth()});
  }

  void close_link(Story& s) {
    Link link = std::move(s.links.back());
    s.links.pop_back();
    RichText& into = s.links.empty() ? s.para : s.links.back().text;
    into.add_link(link.text, link.target);
  }

  void begin_note() {
    notes_.emplace_back();
    target().add_markup("[^" + std::to_string(notes_.size()) + "]");
    Story note;
    note.group = depth();
    note.note = notes_.size() - 1;
    stories_.push_back(std::move(note));
  }

  void end_note() {
    Story& s = story();
    finish_story(s, para());
    notes_[s.note] = s.out.finish();
    stories_.pop_back();
  }

  // ---- paragraphs and tables

  void end_paragraph() {
    Story& s = story();
    while (!s.links.empty()) close_link(s);
    const ParaFormat& p = top().para;
    if (p.table_level > 0) {
      add_to_cell(s, table_at(s, p.table_level), &p);
      return;
    }
    flush_table(s);
    write(s, p);
  }

  // The table `level` deep (from 1), begun when it is new; the tables
  // nested deeper have ended.
  TableBuild& table_at(Story& s, int level) {
    auto want = static_cast<size_t>(level);
    while (s.tables.size() > want) {
      TableBuild& inner = s.tables.back();
      if (inner.has_cell) close_cell(inner);
      close_row(inner);
      s.nested[s.slots.back()] = std::move(inner.table);
      s.tables.pop_back();
      s.slots.pop_back();
    }
    while (s.tables.size() < want) {
      s.tables.emplace_back();
      s.slots.push_back(s.nested.size());
      s.nested.emplace_back();
    }
    return s.tables.back();
  }

  // The paragraph into the cell; an item of a list (`p` its formatting)
  // after its marker, as a cell has but one line.
  void add_to_cell(Story& s, TableBuild& t, const ParaFormat* p = nullptr) {
    while (!s.links.empty()) close_link(s);
    std::string text = s.para.render(true);
    s.para = RichText{};
    if (p && p->list > 0 && !text.empty() && lists_.marker(p->list, p->level).shown)
      text = inline_list_item(lists_.marker(p->list, p->level).ordered, lists_.next_number(p->list, p->level), text);
    t.has_cell = true;
    if (text.empty()) return;
    if (!t.cell.empty()) t.cell += ' ';
    t.cell += text;
  }

  void close_cell(TableBuild& t) {
    t.row.push_back(escape_cell_pipes(t.cell));
    t.cell.clear();
    t.has_cell = false;
    budget_.add_items(1);
  }

  static void close_row(TableBuild& t) {
    if (!t.row.empty()) t.table.rows.push_back(std::move(t.row));
    t.row.clear();
  }

  void end_cell(Story& s, int level, const ParaFormat* p = nullptr) {
    TableBuild& t = table_at(s, level);
    add_to_cell(s, t, p);
    close_cell(t);
  }

  void end_row(Story& s, int level) {
    TableBuild& t = table_at(s, level);
    if (!s.para.empty() || t.has_cell) end_cell(s, level);
    close_row(t);
  }

  // The table ends: it, then the tables that were nested in it.
  void flush_table(Story& s) {
    TableBuild& t = table_at(s, 1);
    // An empty paragraph of a table after its last row is no row.
    if (t.has_cell && (!t.cell.empty() || !t.row.empty())) end_cell(s, 1);
    t.has_cell = false;
    close_row(t);
    if (!t.table.rows.empty()) s.out.table(t.table);
    t.table.rows.clear();
    for (const PipeTable& nested : s.nested) s.out.table(nested);
    s.nested.clear();
  }

  void finish_story(Story& s, const ParaFormat& p) {
    while (!s.links.empty()) close_link(s);
    if (!s.para.empty()) {
      if (p.table_level > 0) {
        add_to_cell(s, table_at(s, p.table_level));
      } else {
        flush_table(s);
        write(s, p);
      }
    }
    flush_table(s);
    s.out.paragraph(s.drop_cap);
  }

  void write(Story& s, const ParaFormat& p) {
    budget_.add_items(1);
    RichText text = std::exchange(s.para, RichText{});
    if (p.drop_cap) {
      s.drop_cap.append(text);
      return;
    }
    if (!s.drop_cap.empty()) {
      s.drop_cap.append(text);
      text = std::exchange(s.drop_cap, {});
    }
    RtfStyles::Paragraph style = styles_.paragraph(p.style);
    int heading = p.outline >= 0 ? (p.outline < 9 ? p.outline + 1 : 0) : style.heading;
    // An empty item, or a paragraph that continues one, keeps the count.
    bool old_item = s.after_old_item && p.old_list != OldList::None && (text.empty() || p.old_list == OldList::Continued);
    if (heading) {
      s.out.heading(heading, text);
    } else if (p.list > 0 && lists_.marker(p.list, p.level).shown && !text.empty()) {
      RtfLists::Marker marker = lists_.marker(p.list, p.level);
      s.out.list_item(p.level, marker.ordered, lists_.next_number(p.list, p.level), text);
    } else if ((p.old_list == OldList::Numbered || p.old_list == OldList::Bullet) && !text.empty()) {
      if (!s.after_old_item) s.old_numbers = ListNumbers{};
      s.out.list_item(p.old_level, p.old_list == OldList::Numbered,
                      s.old_numbers.next(p.old_level, static_cast<std::uint64_t>(p.old_start)), text);
      old_item = true;
    } else if (style.code || text.is_code()) {
      s.out.code(text);
    } else if (style.quote) {
      s.out.quote(text);
    } else {
      s.out.paragraph(text);
    }
    s.after_old_item = old_item;
  }

  std::string_view bytes_;
  RtfLexer lexer_;
  Budget& budget_;
  Pictures& pictures_;
  std::vector<Group> groups_;
  std::vector<Story> stories_;
  std::vector<std::string> notes_;
  std::vector<Field> fields_;
  RtfFonts fonts_;
  RtfStyles styles_;
  RtfLists lists_;
  std::map<int, TextDecoder> decoders_;

  int document_page_ = 1252;
  int default_font_ = 0;
  std::string pending_;  // bytes of text not yet decoded
  int pending_page_ = 0;
  char32_t high_surrogate_ = 0;
  int skip_ = 0;  // bytes of a Unicode character's fallback still to skip
  bool optional_ = false;  // \* came before this word
  bool first_ = false;     // nothing but \* read of the group yet
  ParaFormat last_para_;   // of the document's group, once it has ended
  Dest upr_outer_ = Dest::Body;
  size_t font_table_depth_ = 0, stylesheet_depth_ = 0, picture_depth_ = 0;
  std::string shape_name_, shape_value_, picture_alt_;
  std::string picture_bytes_;
  int picture_high_ = -1;  // the first digit of a byte of the picture's data
};

}  // namespace

std::string read_rtf(std::string_view bytes, Format, Budget& budget, Pictures& pictures) {
  return RtfReader(bytes, budget, pictures).read();
}

}  // namespace quillnest::convert
