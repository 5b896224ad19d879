// A formula as the note writes it: "$...$" in a line of text, "$$...$$"
// set on its own, which the preview typesets. The note's math ends at the
// first dollar sign and at a line end (inline) or blank line (display), so
// the TeX is written on one line without a dollar sign.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::convert {

// Empty when there is no TeX.
std::string formula_markdown(std::string_view tex, bool display);

// TeX that a person or another program wrote (a formula's annotation):
// comments dropped, lines joined, the delimiters around the whole removed,
// dollar signs in a form the note's math can hold.
std::string tidy_tex(std::string_view tex);

}  // namespace quillnest::convert
