#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/fence_guess.hpp"
#include "doc/render_full.hpp"

namespace quillnest::md {
namespace {

std::vector<std::string> code_blocks(const std::string& text) {
  Document doc;
  render_full(doc, text);
  std::vector<std::string> html;
  for (const Block& b : doc.blocks)
    if (b.html.starts_with("<pre><code")) html.push_back(b.html);
  return html;
}

TEST(FenceGuess, GuessesTheCodeBlocksOfFencesAtTheMargin) {
  const std::string text =
      "# Code\n\n"
      "```js title=\"a.js\"\nconst a = \"<b>\" && x > 1;\n```\n"
      "text\n~~~\nplain\n\n  indented line\n~~~~\n\n"
      "````md\n```\nnot a close\n```\n````\n"
      "- item\n```python\nafter a list\n```\n"
      "```c\n```\n";
  const std::vector<std::string> guesses = guess_fenced_code_html(text);
  EXPECT_EQ(guesses, code_blocks(text));
  EXPECT_EQ(guesses.size(), 5u);
}

TEST(FenceGuess, LeavesOutFencesItCannotReadAsTheyStand) {
  // Indented (its lines lose the indentation), with escapes or entities in
  // the info string, unclosed, or holding a NUL: no guess, and the line that
  // closes an indented fence opens nothing.
  const std::string text =
      "  ```js\n  let x;\n```\n"
      "```c\\+\\+\nint x;\n```\n"
      "```c&#43;\nint y;\n```\n" +
      std::string("```\nnul\0byte\n```\n", 17) + "```js\nunclosed\n";
  EXPECT_EQ(code_blocks(text).size(), 5u);
  EXPECT_TRUE(guess_fenced_code_html(text).empty());
}

}  // namespace
}  // namespace quillnest::md
