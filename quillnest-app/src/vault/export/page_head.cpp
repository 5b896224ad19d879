#include "vault/export/page_head.hpp"

#include "vault/white_space.hpp"

namespace quillnest::vault {

namespace {

bool is_style_end_at(std::string_view css, size_t lt) {
  constexpr std::string_view kName = "style";
  if (css.size() - lt < 2 + kName.size() || css[lt + 1] != '/') return false;
  for (size_t i = 0; i < kName.size(); ++i) {
    char c = css[lt + 2 + i];
    if ((c | 0x20) != kName[i]) return false;
  }
  return true;
}

// The CSS unchanged except that every "</style" (any case) becomes
// "<\/style": the HTML parser would end the element there, while for CSS
// the escaped solidus is still a solidus.
void write_style_text(PageWriter& out, std::string_view css) {
  size_t from = 0;
  for (size_t lt = css.find('<'); lt != std::string_view::npos; lt = css.find('<', lt + 1)) {
    if (!is_style_end_at(css, lt)) continue;
    out.put(css.substr(from, lt + 1 - from));
    out.put("\\");
    from = lt + 1;
  }
  out.put(css.substr(from));
}

}  // namespace

void write_page_head(PageWriter& out, std::string_view escaped_title, std::string_view page_css,
                     std::string_view builtin_css) {
  out.put("<!doctype html>\n<html lang=\"zh-CN\" data-theme=\"light\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  out.put(escaped_title);
  out.put("</title>\n");
  if (!trim_white_space(page_css).empty()) {
    out.put("<style>");
    write_style_text(out, page_css);
    out.put("</style>\n");
  }
  out.put("<style>");
  out.put(builtin_css);
  out.put("</style>\n</head>\n");
}

}  // namespace quillnest::vault
