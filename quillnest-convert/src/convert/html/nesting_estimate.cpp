#include "convert/html/nesting_estimate.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace quillnest::convert {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_void(std::string_view name) {
  return one_of(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                       "track", "wbr", "keygen", "frame", "basefont", "bgsound", "image"});
}

// Elements whose content is text up to their own end tag.
bool is_raw_text(std::string_view name) {
  return one_of(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript",
                       "plaintext"});
}

// A start tag of one of these closes an open element of the same name.
bool closes_its_like(std::string_view name) {
  return one_of(name, {"p", "li", "dt", "dd", "tr", "td", "th", "option", "optgroup", "thead", "tbody", "tfoot",
                       "rb", "rt", "rtc", "rp", "a", "nobr", "button", "form"});
}

// A start tag of one of these closes an open paragraph.
bool closes_paragraph(std::string_view name) {
  return one_of(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                       "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav",
                       "ol", "p", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing",
                       "form", "table", "hr", "xmp"});
}

constexpr size_t kLookBack = 16;

// Pops the stack down to and including the nearest `name` among its top
// entries; answers whether there was one.
bool close_nearest(std::vector<std::string>& open, std::string_view name) {
  size_t floor = open.size() > kLookBack ? open.size() - kLookBack : 0;
  for (size_t i = open.size(); i > floor; --i) {
    if (open[i - 1] == name) {
      open.resize(i - 1);
      return true;
    }
  }
  return false;
}

}  // namespace

std::uint64_t estimate_nesting(std::string_view html, std::uint64_t stop_at) {
  std::vector<std::string> open;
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
      close_nearest(open, name);
      continue;
    }
    if (is_raw_text(name)) {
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
    if (closes_paragraph(name)) close_nearest(open, "p");
    if (closes_its_like(name)) close_nearest(open, name);
    if (is_void(name) || self_closing) continue;
    open.push_back(name);
    deepest = std::max<std::uint64_t>(deepest, open.size());
    if (deepest >= stop_at) return stop_at;
  }
  return deepest;
}

}  // namespace quillnest::convert
