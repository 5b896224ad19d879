#include "convert/html/xhtml.hpp"

#include <algorithm>
#include <cctype>

#include "convert/html/tag_set.hpp"

namespace quillnest::convert {

bool is_void_element(GumboTag tag) {
  constexpr TagSet kVoid = {GUMBO_TAG_AREA,  GUMBO_TAG_BASE,   GUMBO_TAG_BR,       GUMBO_TAG_COL,     GUMBO_TAG_EMBED,
                            GUMBO_TAG_HR,    GUMBO_TAG_IMG,    GUMBO_TAG_INPUT,    GUMBO_TAG_LINK,    GUMBO_TAG_META,
                            GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK,    GUMBO_TAG_WBR,     GUMBO_TAG_KEYGEN,
                            GUMBO_TAG_FRAME, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_IMAGE};
  return kVoid.has(tag);
}

bool looks_like_xhtml(std::string_view page) {
  if (page.starts_with("\xEF\xBB\xBF")) page.remove_prefix(3);
  size_t start = page.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && page.substr(start, 5) == "<?xml") return true;
  return page.substr(0, 2048).find("http://www.w3.org/1999/xhtml") != std::string_view::npos;
}

// An HTML parser reads XHTML's <a id="x"/> or <script/> as an element
// left open, which would swallow the rest of the page; written out as a
// start and an end tag they mean what they meant in XHTML.
std::string expand_self_closing(std::string_view xhtml) {
  std::string out;
  out.reserve(xhtml.size() + xhtml.size() / 32);
  size_t i = 0;
  while (i < xhtml.size()) {
    size_t lt = xhtml.find('<', i);
    if (lt == std::string_view::npos || lt + 1 >= xhtml.size()) break;
    out.append(xhtml, i, lt - i);
    char next = xhtml[lt + 1];
    if (xhtml.substr(lt, 4) == "<!--") {
      size_t end = xhtml.find("-->", lt + 4);
      end = end == std::string_view::npos ? xhtml.size() : end + 3;
      out.append(xhtml, lt, end - lt);
      i = end;
      continue;
    }
    if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) {
      out += '<';
      i = lt + 1;
      continue;
    }
    size_t name_end = lt + 1;
    while (name_end < xhtml.size() && xhtml[name_end] != '>' && xhtml[name_end] != '/' &&
           !std::isspace(static_cast<unsigned char>(xhtml[name_end])))
      ++name_end;
    size_t j = name_end;
    char quote = 0;
    while (j < xhtml.size() && (quote || xhtml[j] != '>')) {
      if (quote && xhtml[j] == quote) quote = 0;
      else if (!quote && (xhtml[j] == '"' || xhtml[j] == '\'')) quote = xhtml[j];
      ++j;
    }
    if (j >= xhtml.size()) {
      i = lt;
      break;
    }
    std::string_view name = xhtml.substr(lt + 1, name_end - lt - 1);
    if (xhtml[j - 1] == '/' && !is_void_element(gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size())))) {
      out.append(xhtml, lt, j - 1 - lt);
      out += "></";
      out += name;
      out += '>';
    } else {
      out.append(xhtml, lt, j + 1 - lt);
    }
    i = j + 1;
  }
  out.append(xhtml, std::min(i, xhtml.size()));
  return out;
}

}  // namespace quillnest::convert
