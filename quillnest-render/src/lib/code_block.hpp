#pragma once
// The pieces of a code block's HTML as the Markdown renderer writes it:
// <pre><code class="language-x">escaped code</code></pre>.

#include <optional>
#include <string>
#include <string_view>

namespace quillnest::render {

struct CodeBlock {
  std::optional<std::string_view> language;  // absent, or a non-empty token
  std::string_view escaped_code;
};

// Null when the HTML is not one complete code block.
std::optional<CodeBlock> parse_code_block(std::string_view html);

// "&lt;", "&gt;", "&quot;" and "&amp;" decoded in one pass; any other "&" stays.
std::string decode_html_entities(std::string_view text);

// Calls `line` for each line with its line feed; the last one may lack it.
// Empty text has none.
template <typename F>
void for_each_line(std::string_view text, F&& line) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    line(text.substr(start, end - start));
    start = end;
  }
}

bool is_valid_utf8(std::string_view text);

}  // namespace quillnest::render
