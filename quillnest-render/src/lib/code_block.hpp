#pragma once
// The pieces of a code block's HTML as the Markdown renderer writes it:
// <pre><code class="language-x">escaped code</code></pre>.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::render {

struct CodeBlock {
  std::optional<std::string_view> language;  // absent, or a non-empty token
  std::string_view escaped_code;
};

// Null when the HTML is not one complete code block.
std::optional<CodeBlock> parse_code_block(std::string_view html);

// "&lt;", "&gt;", "&quot;" and "&amp;" decoded in one pass; any other "&" stays.
std::string decode_html_entities(std::string_view text);

// Lines with their line feed; the last one may lack it. Empty text has none.
std::vector<std::string_view> split_lines_keeping_ends(std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace quillnest::render
