// TeX of a formula as the readers of the three formula languages write
// it: pieces joined with the space TeX needs after a control word, a
// document's characters named as math knows them, text set upright. The
// TeX is what the note's typesetter reads, so only commands it knows are
// written.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::convert {

class Tex {
 public:
  // TeX as it stands, e.g. "\frac" or "{".
  Tex& add(std::string_view tex);
  // A document's characters set as math: letters, digits and plain signs
  // as they are, symbols by their command ("≤" as "\le"), invisible
  // operators dropped, characters math has no symbol for as text.
  Tex& math_chars(std::string_view utf8);
  // Characters shown as upright text, spaces kept: "\text{...}".
  Tex& text(std::string_view utf8);
  // `tex` as one argument: "{...}".
  Tex& group(std::string_view tex);

  bool empty() const { return out_.empty(); }
  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// `tex` as one argument of a command or script: in braces, unless it is
// one group already.
std::string tex_argument(std::string_view tex);

// `tex` without the braces of a group around the whole, as an optional
// argument ("\sqrt[3]") or a delimiter's content wants it.
std::string_view tex_unbraced(std::string_view tex);

// The command of one character in math ("\le" for "≤", "\{" for "{"),
// empty for a character without one.
std::string_view tex_symbol(std::string_view utf8_char);

// The command that puts this mark over its base ("\hat" for "^" or a
// combining circumflex), or under it when not `over`; `wide`: the base is
// more than one character. Empty for a character that is no such mark.
std::string_view tex_accent(std::string_view utf8_char, bool over, bool wide);

// The delimiter "\left" and "\right" take for a fence character ("\{",
// "\langle"); "." for none, or one that does not grow.
std::string tex_delimiter(std::string_view utf8_char);

// Whether `tex` is one unit a script or an accent may stand on without
// braces: one character, one symbol command or one group.
bool is_tex_atom(std::string_view tex);

// Whether `tex` is a large operator or a limit ("\sum", "\lim",
// "\operatorname{...}"), whose limits go below and above it.
bool is_tex_operator(std::string_view tex);

// The command of a function's name ("\sin"), or "\operatorname{...}" for
// a name the typesetter has no command for.
std::string tex_function(std::string_view name);

}  // namespace quillnest::convert
