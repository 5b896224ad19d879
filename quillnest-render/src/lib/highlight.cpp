#include "highlight.hpp"

#include <algorithm>
#include <optional>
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

namespace {

// A code block's frame: where it opens, and the syntax its code is read in.
struct CodeFrame {
  std::string html;  // "<pre class=...><code>"
  std::string code;  // decoded
  const SyntaxDefinition* syntax;
};

std::optional<CodeFrame> code_frame(const SyntaxSet& syntaxes, std::string_view html) {
  const std::optional<CodeBlock> block = parse_code_block(html);
  if (!block)
    return std::nullopt;
  CodeFrame frame{"<pre class=\"", decode_html_entities(block->escaped_code), nullptr};
  const SyntaxDefinition* found = block->language ? syntaxes.find_by_token(*block->language) : nullptr;
  frame.syntax = found ? found : &syntaxes.plain_text();
  if (block->language) {
    frame.html += "language-";
    frame.html += *block->language;
    frame.html += ' ';
  }
  frame.html += "code-block\"><code>";
  return frame;
}

// The form of a block whose code cannot be read as text.
std::string unclassed(std::string_view code) {
  std::string out = "<pre><code>";
  text::append_html_escaped(out, code);
  out += "</code></pre>\n";
  return out;
}

}  // namespace

std::string highlight_code_block(const SyntaxSet& syntaxes, std::string_view html, std::chrono::nanoseconds budget) {
  std::optional<CodeFrame> frame = code_frame(syntaxes, html);
  if (!frame)
    return std::string(html);
  // Written straight into the answer: a large block is not copied again.
  std::string out = std::move(frame->html);
  out.reserve(out.size() + 2 * frame->code.size() + 64);
  try {
    if (!is_valid_utf8(frame->code))
      throw std::runtime_error("code is not valid UTF-8");
    ClassedHtmlGenerator generator(syntaxes, *frame->syntax, kClassPrefix, out, SearchLimits{.budget = budget});
    generator.feed_lines(frame->code);
    generator.finish();
  } catch (const std::runtime_error&) {
    return unclassed(frame->code);
  }
  out += "</code></pre>\n";
  return out;
}

std::string plain_code_block(const SyntaxSet& syntaxes, std::string_view html) {
  std::optional<CodeFrame> frame = code_frame(syntaxes, html);
  if (!frame)
    return std::string(html);
  if (!is_valid_utf8(frame->code))
    return unclassed(frame->code);
  std::string out = std::move(frame->html);
  if (!frame->code.empty()) {
    // The root scopes of the grammar, as the highlighter opens them.
    std::size_t spans = 0;
    for (std::size_t start = 0; start <= frame->syntax->scope_name.size(); ++spans) {
      const std::size_t space = std::min(frame->syntax->scope_name.find(' ', start), frame->syntax->scope_name.size());
      append_span_open(out, kClassPrefix, frame->syntax->scope_name.substr(start, space - start));
      start = space + 1;
    }
    text::append_html_escaped(out, frame->code);
    for (; spans > 0; --spans)
      out += "</span>";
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
