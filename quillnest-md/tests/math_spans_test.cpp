// Formulas reach the block HTML as typed: no escape, entity, emphasis, link
// or autolink applies inside them, and nothing outside them changes.
#include <gtest/gtest.h>

#include "doc/block_html.hpp"
#include "doc/math_spans.hpp"

namespace quillnest::md {
namespace {

std::string html_of(std::string_view text) {
  const auto blocks = render_blocks_html(text, MarkdownOptions{});
  EXPECT_TRUE(blocks.has_value());
  std::string out;
  for (const RenderedBlock& b : blocks.value_or(std::vector<RenderedBlock>{})) out += b.html;
  return out;
}

std::string math(std::string_view escaped_source) {
  return "<span class=\"md-math\">" + std::string(escaped_source) + "</span>";
}

std::string para(std::string_view content) { return "<p>" + std::string(content) + "</p>\n"; }

TEST(MathSpans, FormulasKeepTheirSource) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"($\int_0^1 x^2 \, dx$)", para(math(R"($\int_0^1 x^2 \, dx$)"))},
      {R"($a\,b$ $a\;b$ $a\!b$)", para(math(R"($a\,b$)") + " " + math(R"($a\;b$)") + " " + math(R"($a\!b$)"))},
      {R"($$\begin{aligned} a &= b \\ c &= d \end{aligned}$$)",
       para(math(R"($$\begin{aligned} a &amp;= b \\ c &amp;= d \end{aligned}$$)"))},
      {R"($f = \begin{cases} 0 & x < 0 \\ 1 & x \ge 0 \end{cases}$)",
       para(math(R"($f = \begin{cases} 0 &amp; x &lt; 0 \\ 1 &amp; x \ge 0 \end{cases}$)"))},
      {R"($\begin{matrix} a & b \\ c & d \end{matrix}$)",
       para(math(R"($\begin{matrix} a &amp; b \\ c &amp; d \end{matrix}$)"))},
      {R"($\{ x \}$ and $\left\{ x \right.$)", para(math(R"($\{ x \}$)") + " and " + math(R"($\left\{ x \right.$)"))},
      {R"($\_ \# \% \&$)", para(math(R"($\_ \# \% \&amp;$)"))},
      {"$a*b*c$ $a_1 + b_1$", para(math("$a*b*c$") + " " + math("$a_1 + b_1$"))},
      {"$[x](y)$ $<x>$ $a > b$ $a & b$ $&amp;$",
       para(math("$[x](y)$") + " " + math("$&lt;x&gt;$") + " " + math("$a &gt; b$") + " " + math("$a &amp; b$") +
            " " + math("$&amp;amp;$"))},
      {"$www.example.com$ $a@b.co$ $http://x.y$",
       para(math("$www.example.com$") + " " + math("$a@b.co$") + " " + math("$http://x.y$"))},
      {"$~~x~~$ $\"q\"$", para(math("$~~x~~$") + " " + math("$&quot;q&quot;$"))},
      // A code span or an escape that begins first wins; a "$" in it opens nothing.
      {"`$` $x$", para("<code>$</code> " + math("$x$"))},
      {"`a $x$` and $y$", para("<code>a $x$</code> and " + math("$y$"))},
      {R"(\$5 and \$6 $x$)", para("$5 and $6 " + math("$x$"))},
      {"$a `b$` c`", para(math("$a `b$") + "<code> c</code>")},
      // One "$" alone, or with a line end before its partner, stays text.
      {"costs $5", para("costs $5")},
      {"costs $5 and $6", para("costs " + math("$5 and $") + "6")},
      {"a $x\ny$ b", para("a $x<br />\ny$ b")},
      {"$$x$", para("$" + math("$x$"))},
      {"$$ $", para("$" + math("$ $"))},
      {"$$$$$", para(math("$$$$$"))},
      // A display formula over three lines of one paragraph.
      {"$$\n\\int_0^1 x^2 \\, dx = \\frac{1}{3}\n$$", para(math("$$\n\\int_0^1 x^2 \\, dx = \\frac{1}{3}\n$$"))},
      {"before\n$$\na \\\\\nb\n$$\nafter", para("before<br />\n" + math("$$\na \\\\\nb\n$$") + "<br />\nafter")},
      // Around formulas everything renders as before.
      {R"(a\*b *em* $x$ **strong** [l](u))",
       para("a*b <em>em</em> " + math("$x$") + " <strong>strong</strong> <a href=\"u\">l</a>")},
      {"*$x$* [$y$](u) ~~$z$~~",
       para("<em>" + math("$x$") + "</em> <a href=\"u\">" + math("$y$") + "</a> <del>" + math("$z$") + "</del>")},
      {"![$x$ and *y*](a.png)", para("<img src=\"a.png\" alt=\"$x$ and y\" />")},
      {"# $x^2$", "<h1>" + math("$x^2$") + "</h1>\n"},
      {"> $$\n> a\n> $$", "<blockquote>\n" + para(math("$$\na\n$$")) + "</blockquote>\n"},
      {"- $a_1$\n- $$b*c*$$", "<ul>\n<li>" + math("$a_1$") + "</li>\n<li>" + math("$$b*c*$$") + "</li>\n</ul>\n"},
      {"| $a_1$ | `$` |\n|---|---|\n| $b*c*$ | $d$ |",
       "<table>\n<thead>\n<tr>\n<th>" + math("$a_1$") + "</th>\n<th><code>$</code></th>\n</tr>\n</thead>\n<tbody>\n"
       "<tr>\n<td>" + math("$b*c*$") + "</td>\n<td>" + math("$d$") + "</td>\n</tr>\n</tbody>\n</table>\n"},
      // A table splits its rows at pipes first, as it always did: "\\|" is a pipe
      // of the cell, a bare one ends the cell.
      {"| $a \\| b$ | $c | d$ |\n|---|---|---|",
       "<table>\n<thead>\n<tr>\n<th>" + math("$a | b$") + "</th>\n<th>$c</th>\n<th>d$</th>\n</tr>\n</thead>\n</table>\n"},
      {"```\n$x$\n```", "<pre><code>$x$\n</code></pre>\n"},
      {"    $x$", "<pre><code>$x$\n</code></pre>\n"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(html_of(text), want) << text;
}

// The parser drops the indentation of a paragraph's continuation lines; a
// formula keeps its lines as written, past the markers and indentation of the
// quotes, list items and footnotes around it.
TEST(MathSpans, FormulaLinesKeepTheirIndentation) {
  const std::string aligned = "$$\n\\begin{aligned}\n  a &amp;= b \\\\\n\tc &amp;= d\n\\end{aligned}\n$$";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"$$\n\\begin{aligned}\n  a &= b \\\\\n\tc &= d\n\\end{aligned}\n$$", para(math(aligned))},
      {"text $$a\n   b\n    c$$ after", para("text " + math("$$a\n   b\n    c$$") + " after")},
      {"> $$\n>   x\n>\ty\n> $$", "<blockquote>\n" + para(math("$$\n  x\n  y\n$$")) + "</blockquote>\n"},
      {">$$\n>   x\n$$", "<blockquote>\n" + para(math("$$\n  x\n$$")) + "</blockquote>\n"},
      {"- a\n  $$\n    x\n  $$", "<ul>\n<li>a<br />\n" + math("$$\n  x\n$$") + "</li>\n</ul>\n"},
      {"1.  a\n    $$\n      x\n    $$", "<ol>\n<li>a<br />\n" + math("$$\n  x\n$$") + "</li>\n</ol>\n"},
      {"- > $$\n  >   x\n  > $$", "<ul>\n<li>\n<blockquote>\n" + para(math("$$\n  x\n$$")) + "</blockquote>\n</li>\n</ul>\n"},
      {"- $$\n   x\n  y$$", "<ul>\n<li>" + math("$$\n x\ny$$") + "</li>\n</ul>\n"},
      // A lazy line, short of the item's indentation, keeps all it has.
      {"- $$\n x\n$$", "<ul>\n<li>" + math("$$\n x\n$$") + "</li>\n</ul>\n"},
      {"Title $$a\n  b$$\n===", "<h1>Title " + math("$$a\n  b$$") + "</h1>\n"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(html_of(text), want) << text;
}

TEST(MathSpans, FormulaEnds) {
  const std::vector<std::tuple<std::string, std::size_t, std::size_t>> cases = {
      {"$x$", 0, 3},     {"$$x$$", 0, 5},  {"$$x$", 0, 0},   {"$$x$", 1, 4},     {"$x", 0, 0},
      {"$\nx$", 0, 0},   {"$\rx$", 0, 0},  {"$$\nx\n$$", 0, 7}, {"a $b$", 2, 5}, {"$$$$", 0, 0},
      {"$$$$$", 0, 5},   {"$ $", 0, 3},    {"$$", 0, 0},     {"$", 0, 0},
  };
  for (const auto& [text, at, end] : cases) EXPECT_EQ(formula_end(text, at), end) << text << " at " << at;
}

}  // namespace
}  // namespace quillnest::md
