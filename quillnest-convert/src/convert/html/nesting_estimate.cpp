#include "convert/html/nesting_estimate.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "convert/html/xhtml.hpp"

namespace quillnest::convert {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements whose content is text up to their own end tag.
bool is_raw_text(std::string_view name) {
  return one_of(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript",
                       "plaintext"});
}

// A start tag of one of these closes an open paragraph.
bool closes_paragraph(std::string_view name) {
  return one_of(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                       "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav",
                       "ol", "p", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing",
                       "form", "table", "hr", "xmp", "li", "dd", "dt"});
}

bool is_heading(std::string_view name) { return one_of(name, {"h1", "h2", "h3", "h4", "h5", "h6"}); }

// Elements an end tag or an implied close does not reach past: the parser's
// default scope, plus the elements foreign content nests HTML in.
bool bounds_scope(std::string_view name) {
  return one_of(name, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template", "mi", "mo",
                       "mn", "ms", "mtext", "annotation-xml", "foreignobject", "desc", "title"});
}

// The parser's "special" elements: a list item does not close an earlier
// one across them, nor does an inline element's end tag close past them.
bool is_special(std::string_view name) {
  return bounds_scope(name) ||
         one_of(name, {"address", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body",
                       "br", "button", "center", "col", "colgroup", "dd", "details", "dir", "div", "dl", "dt",
                       "embed", "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2",
                       "h3", "h4", "h5", "h6", "head", "header", "hgroup", "hr", "iframe", "img", "input", "keygen",
                       "li", "link", "listing", "main", "menu", "meta", "nav", "noembed", "noframes", "noscript", "ol",
                       "p", "param", "plaintext", "pre", "script", "section", "select", "source", "style", "summary",
                       "tbody", "textarea", "tfoot", "thead", "tr", "track", "ul", "wbr", "xmp"});
}

bool is_table_part(std::string_view name) {
  return one_of(name, {"caption", "colgroup", "tbody", "thead", "tfoot", "tr", "td", "th"});
}

// End tags that close their element wherever it is in scope.
bool closes_in_scope(std::string_view name) {
  return is_heading(name) ||
         one_of(name, {"address", "article", "aside", "blockquote", "button", "center", "details", "dialog", "dir",
                       "div", "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "listing",
                       "main", "menu", "nav", "ol", "pre", "section", "summary", "ul", "form", "p", "li", "dd", "dt",
                       "applet", "marquee", "object", "nobr", "body", "html"});
}

bool is_foreign_root(std::string_view name) { return name == "svg" || name == "math"; }

// Searches reach this far down the stack at most. Giving up early only
// leaves an element open that the parser would close, so the estimate can
// grow too high, never too low.
constexpr size_t kLookBack = 16;

class OpenElements {
 public:
  size_t size() const { return names_.size(); }
  bool in_foreign() const { return foreign_ > 0; }
  bool in_table() const { return tables_ > 0; }
  bool holds(std::string_view name) const {
    size_t floor = names_.size() > kLookBack ? names_.size() - kLookBack : 0;
    for (size_t i = names_.size(); i > floor; --i)
      if (names_[i - 1] == name) return true;
    return false;
  }
  std::string_view top() const { return names_.empty() ? std::string_view() : std::string_view(names_.back()); }

  void push(const std::string& name) {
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
      if (names_[i - 1] == "a") {
        if (std::any_of(names_.begin() + static_cast<std::ptrdiff_t>(i), names_.end(),
                        [](const std::string& n) { return is_special(n); })) {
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
      const std::string& name = names_[i - 1];
      if (is_target(name)) {
        while (names_.size() >= i) pop();
        return true;
      }
      if (stops(name)) return false;
    }
    return false;
  }

 private:
  void count(std::string_view name, int step) {
    if (is_foreign_root(name)) foreign_ += step;
    if (name == "table") tables_ += step;
  }

  std::vector<std::string> names_;
  int foreign_ = 0;
  int tables_ = 0;
};

auto named(std::string_view wanted) {
  return [wanted](std::string_view name) { return name == wanted; };
}

void close_for_start_tag(OpenElements& open, std::string_view name) {
  auto scope = [](std::string_view n) { return bounds_scope(n); };
  if (closes_paragraph(name))
    open.close_nearest(named("p"), [](std::string_view n) { return bounds_scope(n) || n == "button"; });
  if (name == "li") {
    open.close_nearest(named("li"), [](std::string_view n) {
      return is_special(n) && n != "address" && n != "div" && n != "p";
    });
  } else if (name == "dd" || name == "dt") {
    open.close_nearest([](std::string_view n) { return n == "dd" || n == "dt"; }, [](std::string_view n) {
      return is_special(n) && n != "address" && n != "div" && n != "p";
    });
  } else if (name == "td" || name == "th" || name == "tr") {
    open.close_nearest([name](std::string_view n) { return n == name || (name != "tr" && (n == "td" || n == "th")); },
                       named("table"));
    if (name == "tr") open.close_nearest(named("tr"), named("table"));
  } else if (name == "tbody" || name == "thead" || name == "tfoot") {
    open.close_nearest([](std::string_view n) { return n == "tbody" || n == "thead" || n == "tfoot"; },
                       named("table"));
  } else if (name == "a") {
    open.close_link([](std::string_view n) {
      return one_of(n, {"td", "th", "caption", "applet", "object", "marquee", "template"});
    });
  } else if (name == "button" || name == "nobr") {
    open.close_nearest(named(name), scope);
  } else if (is_heading(name)) {
    if (is_heading(open.top())) open.pop();
  } else if (one_of(name, {"option", "optgroup", "rb", "rp", "rt", "rtc"})) {
    // These close only the element right above them.
    while (one_of(open.top(), {"option", "rb", "rp", "rt", "rtc"})) open.pop();
  }
}

void close_for_end_tag(OpenElements& open, std::string_view name) {
  auto scope = [](std::string_view n) { return bounds_scope(n); };
  if (name == "table") {
    open.close_nearest(named("table"), named("template"));
  } else if (is_table_part(name)) {
    open.close_nearest(named(name), named("table"));
  } else if (name == "p") {
    open.close_nearest(named("p"), [](std::string_view n) { return bounds_scope(n) || n == "button"; });
  } else if (name == "li") {
    open.close_nearest(named("li"), [](std::string_view n) { return bounds_scope(n) || n == "ul" || n == "ol"; });
  } else if (is_heading(name)) {
    open.close_nearest([](std::string_view n) { return is_heading(n); }, scope);
  } else if (closes_in_scope(name)) {
    open.close_nearest(named(name), scope);
  } else {
    // An inline element's end tag: the parser restructures across blocks,
    // which leaves about as many elements open, so it closes only up to the
    // first special element.
    open.close_nearest(named(name), [](std::string_view n) { return is_special(n); });
  }
}

}  // namespace

std::uint64_t estimate_nesting(std::string_view html, std::uint64_t stop_at) {
  OpenElements open;
  std::uint64_t deepest = 0;
  std::string name;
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
    name.clear();
    while (i < html.size() && html[i] != '>' && html[i] != '/' && html[i] != ' ' && html[i] != '\t' &&
           html[i] != '\n' && html[i] != '\r' && html[i] != '\f') {
      char c = html[i++];
      name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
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
    if (is_raw_text(name) && !open.in_foreign()) {
      std::string end_tag = "</" + name;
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
    if (is_table_part(name) && !open.in_table()) continue;
    if (name == "form" && open.holds("form")) continue;
    close_for_start_tag(open, name);
    // A row or cell without its row group or row opens them too.
    bool cell = name == "td" || name == "th";
    if ((cell || name == "tr") && !one_of(open.top(), {"tr", "tbody", "thead", "tfoot"})) open.push("tbody");
    if (cell && open.top() != "tr") open.push("tr");
    // A "/>" closes an element only in foreign content: in HTML it is
    // ignored, and `<div/>` opens a div like `<div>` does.
    if (is_void_element(name) || (self_closing && open.in_foreign())) continue;
    open.push(name);
    deepest = std::max<std::uint64_t>(deepest, open.size());
    if (deepest >= stop_at) return stop_at;
  }
  return deepest;
}

}  // namespace quillnest::convert
