#include "highlight.hpp"

#include <stdexcept>

#include "code_block.hpp"
#include "html_generator.hpp"
#include "text/html_escape.hpp"

namespace quillnest::render {

// Both handles are made once and never freed: the process ends with _exit.
std::shared_ptr<const SyntaxSet> load_syntax_set() {
  static const auto* handle = new std::shared_ptr<const SyntaxSet>(std::make_shared<const SyntaxSet>(embedded_syntax_dump()));
  return *handle;
}

std::shared_ptr<const ThemeSet> load_theme_set() {
  static const auto* handle = new std::shared_ptr<const ThemeSet>(std::make_shared<const ThemeSet>(builtin_themes()));
  return *handle;
}

std::string highlight_code_block(const SyntaxSet& syntaxes, std::string_view html, std::chrono::nanoseconds budget) {
  const std::optional<CodeBlock> block = parse_code_block(html);
  if (!block)
    return std::string(html);
  const std::string code = decode_html_entities(block->escaped_code);
  const SyntaxDefinition* found = block->language ? syntaxes.find_by_token(*block->language) : nullptr;
  const SyntaxDefinition& syntax = found ? *found : syntaxes.plain_text();
  // Written straight into the answer: a large block is not copied again.
  std::string out = "<pre class=\"";
  if (block->language) {
    out += "language-";
    out += *block->language;
    out += ' ';
  }
  out += "code-block\"><code>";
  out.reserve(out.size() + 2 * code.size() + 64);
  try {
    if (!is_valid_utf8(code))
      throw std::runtime_error("code is not valid UTF-8");
    ClassedHtmlGenerator generator(syntaxes, syntax, kClassPrefix, out, SearchLimits{.budget = budget});
    generator.feed_lines(code);
    generator.finish();
  } catch (const std::runtime_error&) {
    out = "<pre><code>";
    text::append_html_escaped(out, code);
  }
  out += "</code></pre>\n";
  return out;
}

std::string theme_css(const ThemeSet& themes, std::string_view theme_name) {
  const Theme* theme = themes.find(theme_name);
  if (!theme)
    throw std::runtime_error("内置主题 " + std::string(theme_name) + " 缺失");
  return theme->css(kClassPrefix);
}

}  // namespace quillnest::render
