#include "documents/highlighting.hpp"

namespace quillnest::documents {

md::BlockHtmlTransform code_highlighter(const OpenDocument& document) {
  return [syntaxes = document.syntax_set](std::string_view html) { return render::highlight_code_block(*syntaxes, html); };
}

const std::string& dark_highlight_css(const render::ThemeSet& themes) {
  static const std::string css = render::theme_css(themes, "base16-ocean.dark");
  return css;
}

const std::string& light_highlight_css(const render::ThemeSet& themes) {
  static const std::string css = render::theme_css(themes, "InspiredGitHub");
  return css;
}

}  // namespace quillnest::documents
