#include "convert/html/nesting_estimate.hpp"

#include <gumbo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/html/tag_set.hpp"
#include "convert/html/xhtml.hpp"

namespace quillnest::convert {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An element's name as the estimate compares it: the parser's tag, and for
// a name the parser has no tag for, the name itself (lower case).
struct Name {
  GumboTag tag = GUMBO_TAG_LAST;  // no element
  std::string other;

  bool operator==(const Name&) const = default;
  bool is(GumboTag wanted) const { return tag == wanted; }
  bool in(const TagSet& set) const { return set.has(tag); }
  // An element of the standard the parser has no tag for.
  bool is_dialog() const { return other == "dialog"; }
};

constexpr TagSet kHeadings = {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6};

// Elements whose content is text up to their own end tag.
constexpr TagSet kRawText = {GUMBO_TAG_SCRIPT,  GUMBO_TAG_STYLE,   GUMBO_TAG_TEXTAREA, GUMBO_TAG_TITLE,
                             GUMBO_TAG_XMP,     GUMBO_TAG_IFRAME,  GUMBO_TAG_NOEMBED,  GUMBO_TAG_NOFRAMES,
                             GUMBO_TAG_NOSCRIPT, GUMBO_TAG_PLAINTEXT};

// A start tag of one of these (or of a dialog) closes an open paragraph.
constexpr TagSet kClosesParagraph = {
    kHeadings,
    {GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_CENTER, GUMBO_TAG_DETAILS,
     GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,
     GUMBO_TAG_FOOTER, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_MAIN, GUMBO_TAG_MENU, GUMBO_TAG_NAV, GUMBO_TAG_OL,
     GUMBO_TAG_P, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_UL, GUMBO_TAG_PRE, GUMBO_TAG_LISTING, GUMBO_TAG_FORM,
     GUMBO_TAG_TABLE, GUMBO_TAG_HR, GUMBO_TAG_XMP, GUMBO_TAG_LI, GUMBO_TAG_DD, GUMBO_TAG_DT}};

// Elements an end tag or an implied close does not reach past: the parser's
// default scope, plus the elements foreign content nests HTML in.
constexpr TagSet kBoundsScope = {
    GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TD, GUMBO_TAG_TH,
    GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE, GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS,
    GUMBO_TAG_MTEXT, GUMBO_TAG_ANNOTATION_XML, GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE};

// The parser's "special" elements: a list item does not close an earlier
// one across them, nor does an inline element's end tag close past them.
constexpr TagSet kSpecial = {
    kBoundsScope,
    kHeadings,
    {GUMBO_TAG_ADDRESS, GUMBO_TAG_AREA, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT,
     GUMBO_TAG_BGSOUND, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY, GUMBO_TAG_BR, GUMBO_TAG_BUTTON, GUMBO_TAG_CENTER,
     GUMBO_TAG_COL, GUMBO_TAG_COLGROUP, GUMBO_TAG_DD, GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL,
     GUMBO_TAG_DT, GUMBO_TAG_EMBED, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER,
     GUMBO_TAG_FORM, GUMBO_TAG_FRAME, GUMBO_TAG_FRAMESET, GUMBO_TAG_HEAD, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP,
     GUMBO_TAG_HR, GUMBO_TAG_IFRAME, GUMBO_TAG_IMG, GUMBO_TAG_INPUT, GUMBO_TAG_KEYGEN, GUMBO_TAG_LI, GUMBO_TAG_LINK,
     GUMBO_TAG_LISTING, GUMBO_TAG_MAIN, GUMBO_TAG_MENU, GUMBO_TAG_META, GUMBO_TAG_NAV, GUMBO_TAG_NOEMBED,
     GUMBO_TAG_NOFRAMES, GUMBO_TAG_NOSCRIPT, GUMBO_TAG_OL, GUMBO_TAG_P, GUMBO_TAG_PARAM, GUMBO_TAG_PLAINTEXT,
     GUMBO_TAG_PRE, GUMBO_TAG_SCRIPT, GUMBO_TAG_SECTION, GUMBO_TAG_SELECT, GUMBO_TAG_SOURCE, GUMBO_TAG_STYLE,
     GUMBO_TAG_SUMMARY, GUMBO_TAG_TBODY, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD, GUMBO_TAG_TR,
     GUMBO_TAG_TRACK, GUMBO_TAG_UL, GUMBO_TAG_WBR, GUMBO_TAG_XMP}};

constexpr TagSet kTableParts = {GUMBO_TAG_CAPTION, GUMBO_TAG_COLGROUP, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD,
                                GUMBO_TAG_TFOOT,   GUMBO_TAG_TR,       GUMBO_TAG_TD,    GUMBO_TAG_TH};

// End tags that close their element wherever it is in scope (so does a
// dialog's).
constexpr TagSet kClosesInScope = {
    kHeadings,
    {GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BUTTON, GUMBO_TAG_CENTER,
     GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION,
     GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_LISTING, GUMBO_TAG_MAIN,
     GUMBO_TAG_MENU, GUMBO_TAG_NAV, GUMBO_TAG_OL, GUMBO_TAG_PRE, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_UL,
     GUMBO_TAG_FORM, GUMBO_TAG_P, GUMBO_TAG_LI, GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_APPLET, GUMBO_TAG_MARQUEE,
     GUMBO_TAG_OBJECT, GUMBO_TAG_NOBR, GUMBO_TAG_BODY, GUMBO_TAG_HTML}};

constexpr TagSet kForeignRoots = {GUMBO_TAG_SVG, GUMBO_TAG_MATH};

bool closes_paragraph(const Name& name) { return name.in(kClosesParagraph) || name.is_dialog(); }
bool closes_in_scope(const Name& name) { return name.in(kClosesInScope) || name.is_dialog(); }

// Searches reach this far down the stack at most. Giving up early only
// leaves an element open that the parser would close, so the estimate can
// grow too high, never too low.
constexpr size_t kLookBack = 16;

class OpenElements {
 public:
  size_t size() const { return names_.size(); }
  bool in_foreign() const { return foreign_ > 0; }
  bool in_table() const { return tables_ > 0; }
  bool holds(GumboTag tag) const {
    size_t floor = names_.size() > kLookBack ? names_.size() - kLookBack : 0;
    for (size_t i = names_.size(); i > floor; --i)
      if (names_[i - 1].is(tag)) return true;
    return false;
  }
  const Name& top() const { return names_.empty() ? kNone : names_.back(); }

  void push(const Name& name) {
    names_.push_back(name);
    count(name, 1);
  }
  void pop() {
    count(names_.back(), -1);
    names_.pop_back();
  }

  // An earlier link still open when another begins (unless `stops`
  // accepts an element above it first): the parser takes it out of the
  // elements opened since when one of them is special, which stay open,
  // and closes them with it otherwise.
  template <class Stop>
  void close_link(Stop stops) {
    size_t floor = names_.size() > kLookBack ? names_.size() - kLookBack : 0;
    for (size_t i = names_.size(); i > floor; --i) {
      if (names_[i - 1].is(GUMBO_TAG_A)) {
        if (std::any_of(names_.begin() + static_cast<std::ptrdiff_t>(i), names_.end(),
                        [](const Name& n) { return n.in(kSpecial); })) {
          count(names_[i - 1], -1);
          names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        } else {
          while (names_.size() >= i) pop();
        }
        return;
      }
      if (stops(names_[i - 1])) return;
    }
  }

  // Closes the nearest element `is_target` accepts, unless `stops` accepts
  // one above it first; answers whether it closed one.
  template <class Target, class Stop>
  bool close_nearest(Target is_target, Stop stops) {
    size_t floor = names_.size() > kLookBack ? names_.size() - kLookBack : 0;
    for (size_t i = names_.size(); i > floor; --i) {
      const Name& name = names_[i - 1];
      if (is_target(name)) {
        while (names_.size() >= i) pop();
        return true;
      }
      if (stops(name)) return false;
    }
    return false;
  }

 private:
  static inline const Name kNone{};

  void count(const Name& name, int step) {
    if (name.in(kForeignRoots)) foreign_ += step;
    if (name.is(GUMBO_TAG_TABLE)) tables_ += step;
  }

  std::vector<Name> names_;
  int foreign_ = 0;
  int tables_ = 0;
};

auto named(const Name& wanted) {
  return [&wanted](const Name& name) { return name == wanted; };
}

auto tagged(GumboTag wanted) {
  return [wanted](const Name& name) { return name.is(wanted); };
}

auto one_of(const TagSet& set) {
  return [&set](const Name& name) { return name.in(set); };
}

bool bounds_scope(const Name& name) { return name.in(kBoundsScope); }

// Where a list item or a definition's part stops looking for an earlier
// one to close.
bool stops_item(const Name& name) {
  return name.in(kSpecial) && !name.is(GUMBO_TAG_ADDRESS) && !name.is(GUMBO_TAG_DIV) && !name.is(GUMBO_TAG_P);
}

bool stops_paragraph(const Name& name) { return bounds_scope(name) || name.is(GUMBO_TAG_BUTTON); }

constexpr TagSet kCells = {GUMBO_TAG_TD, GUMBO_TAG_TH};
constexpr TagSet kDefinitionParts = {GUMBO_TAG_DD, GUMBO_TAG_DT};
constexpr TagSet kRowGroups = {GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT};
constexpr TagSet kRowParents = {GUMBO_TAG_TR, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT};
constexpr TagSet kStopsLink = {GUMBO_TAG_TD,     GUMBO_TAG_TH,      GUMBO_TAG_CAPTION, GUMBO_TAG_APPLET,
                               GUMBO_TAG_OBJECT, GUMBO_TAG_MARQUEE, GUMBO_TAG_TEMPLATE};
constexpr TagSet kRubyStarts = {GUMBO_TAG_OPTION, GUMBO_TAG_OPTGROUP, GUMBO_TAG_RB,
                                GUMBO_TAG_RP,     GUMBO_TAG_RT,       GUMBO_TAG_RTC};
constexpr TagSet kRubyCloses = {GUMBO_TAG_OPTION, GUMBO_TAG_RB, GUMBO_TAG_RP, GUMBO_TAG_RT, GUMBO_TAG_RTC};

void close_for_start_tag(OpenElements& open, const Name& name) {
  if (closes_paragraph(name)) open.close_nearest(tagged(GUMBO_TAG_P), stops_paragraph);
  if (name.is(GUMBO_TAG_LI)) {
    open.close_nearest(tagged(GUMBO_TAG_LI), stops_item);
  } else if (name.in(kDefinitionParts)) {
    open.close_nearest(one_of(kDefinitionParts), stops_item);
  } else if (name.in(kCells)) {
    open.close_nearest(one_of(kCells), tagged(GUMBO_TAG_TABLE));
  } else if (name.is(GUMBO_TAG_TR)) {
    open.close_nearest(tagged(GUMBO_TAG_TR), tagged(GUMBO_TAG_TABLE));
    open.close_nearest(tagged(GUMBO_TAG_TR), tagged(GUMBO_TAG_TABLE));
  } else if (name.in(kRowGroups)) {
    open.close_nearest(one_of(kRowGroups), tagged(GUMBO_TAG_TABLE));
  } else if (name.is(GUMBO_TAG_A)) {
    open.close_link(one_of(kStopsLink));
  } else if (name.is(GUMBO_TAG_BUTTON) || name.is(GUMBO_TAG_NOBR)) {
    open.close_nearest(named(name), bounds_scope);
  } else if (name.in(kHeadings)) {
    if (open.top().in(kHeadings)) open.pop();
  } else if (name.in(kRubyStarts)) {
    // These close only the element right above them.
    while (open.top().in(kRubyCloses)) open.pop();
  }
}

void close_for_end_tag(OpenElements& open, const Name& name) {
  if (name.is(GUMBO_TAG_TABLE)) {
    open.close_nearest(tagged(GUMBO_TAG_TABLE), tagged(GUMBO_TAG_TEMPLATE));
  } else if (name.in(kTableParts)) {
    open.close_nearest(named(name), tagged(GUMBO_TAG_TABLE));
  } else if (name.is(GUMBO_TAG_P)) {
    open.close_nearest(tagged(GUMBO_TAG_P), stops_paragraph);
  } else if (name.is(GUMBO_TAG_LI)) {
    open.close_nearest(tagged(GUMBO_TAG_LI), [](const Name& n) {
      return bounds_scope(n) || n.is(GUMBO_TAG_UL) || n.is(GUMBO_TAG_OL);
    });
  } else if (name.in(kHeadings)) {
    open.close_nearest(one_of(kHeadings), bounds_scope);
  } else if (closes_in_scope(name)) {
    open.close_nearest(named(name), bounds_scope);
  } else {
    // An inline element's end tag: the parser restructures across blocks,
    // which leaves about as many elements open, so it closes only up to the
    // first special element.
    open.close_nearest(named(name), one_of(kSpecial));
  }
}

}  // namespace

std::uint64_t estimate_nesting(std::string_view html, std::uint64_t stop_at) {
  OpenElements open;
  std::uint64_t deepest = 0;
  std::string written;
  Name name;
  size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    ++i;
    if (i >= html.size()) break;
    if (html[i] == '!') {
      size_t end = html.compare(i, 3, "!--") == 0 ? html.find("-->", i + 3) : html.find('>', i);
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    bool closing = html[i] == '/';
    if (closing) ++i;
    if (i >= html.size() || !is_letter(html[i])) continue;
    written.clear();
    while (i < html.size() && html[i] != '>' && html[i] != '/' && html[i] != ' ' && html[i] != '\t' &&
           html[i] != '\n' && html[i] != '\r' && html[i] != '\f') {
      char c = html[i++];
      written += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    name.tag = gumbo_tagn_enum(written.data(), static_cast<unsigned>(written.size()));
    name.other.clear();
    if (name.tag == GUMBO_TAG_UNKNOWN) name.other = written;
    // The rest of the tag, quoted attribute values included.
    char quote = 0;
    bool self_closing = false;
    for (; i < html.size(); ++i) {
      char c = html[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        self_closing = i > 0 && html[i - 1] == '/';
        break;
      }
    }
    if (closing) {
      close_for_end_tag(open, name);
      continue;
    }
    if (name.in(kRawText) && !open.in_foreign()) {
      std::string end_tag = "</" + written;
      size_t end = i;
      for (;;) {
        end = html.find("</", end);
        if (end == std::string_view::npos) return deepest;
        std::string_view candidate = html.substr(end, end_tag.size());
        bool same = candidate.size() == end_tag.size() &&
                    std::equal(candidate.begin(), candidate.end(), end_tag.begin(), [](char a, char b) {
                      return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                    });
        if (same) break;
        end += 2;
      }
      i = end;
      continue;
    }
    // Table parts outside a table, and a form inside a form, are ignored.
    if (name.in(kTableParts) && !open.in_table()) continue;
    if (name.is(GUMBO_TAG_FORM) && open.holds(GUMBO_TAG_FORM)) continue;
    close_for_start_tag(open, name);
    // A row or cell without its row group or row opens them too.
    bool cell = name.in(kCells);
    if ((cell || name.is(GUMBO_TAG_TR)) && !open.top().in(kRowParents)) open.push({GUMBO_TAG_TBODY, {}});
    if (cell && !open.top().is(GUMBO_TAG_TR)) open.push({GUMBO_TAG_TR, {}});
    // A "/>" closes an element only in foreign content: in HTML it is
    // ignored, and `<div/>` opens a div like `<div>` does.
    if (is_void_element(name.tag) || (self_closing && open.in_foreign())) continue;
    open.push(name);
    deepest = std::max<std::uint64_t>(deepest, open.size());
    if (deepest >= stop_at) return stop_at;
  }
  return deepest;
}

}  // namespace quillnest::convert
