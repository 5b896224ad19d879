#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct cmark_node;
struct cmark_syntax_extension;

namespace quillnest::md {

// The class of the element that holds one formula of the block HTML.
inline constexpr std::string_view kMathClass = "md-math";

// Where the formula that opens at `text[at]` (a "$") ends, exclusive: "$$",
// the shortest text of at least one character, "$$"; else "$", the shortest
// text of at least one character without "$" or a line end, "$". Gives 0 when
// none opens there.
std::size_t formula_end(std::string_view text, std::size_t at);

// While it lives, formulas found on this thread take the lines after their
// first from `text`, the text being parsed, as they are written there: the
// parser drops the indentation of a paragraph's continuation lines, which a
// formula's source keeps. The quote markers and the list and footnote
// indentation around the formula stay out.
class FormulaSource {
 public:
  explicit FormulaSource(std::string_view text);
  FormulaSource(const FormulaSource&) = delete;
  FormulaSource& operator=(const FormulaSource&) = delete;
  ~FormulaSource();

  // The formula at [at, end) of a block's inline text.
  std::string formula(std::string_view block_text, std::size_t at, std::size_t end, cmark_node* block) const;

 private:
  // The text of line `number` (from 1) without its line end; nothing past the
  // last line.
  std::optional<std::string_view> line(int number) const;

  std::string_view text_;
  // Where each line found so far begins; filled only as far as a formula asks.
  mutable std::vector<std::size_t> starts_{0};
  // The line ends counted so far in the inline text of the block last asked about.
  struct Counted {
    const cmark_node* block;
    std::size_t to;
    int lines;
  };
  mutable Counted counted_{nullptr, 0, 0};
  const FormulaSource* outer_;
};

// The parser extension that takes every formula of inline text before any
// other inline rule can reach into it (only a code span or an escape that
// begins before it comes first), and renders it as its source characters,
// HTML-escaped, inside a span of class `kMathClass`; in an image description
// it is plain text. One instance for the process, never freed.
cmark_syntax_extension* math_extension();

}  // namespace quillnest::md
