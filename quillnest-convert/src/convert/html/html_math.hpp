// The MathML of a page, as the HTML parser gives it, for the formula
// translation.
#pragma once

#include <gumbo.h>

#include <string>

#include "convert/limits.hpp"
#include "convert/math/mathml.hpp"

namespace quillnest::convert {

// An element's local name in lower case: its tag, or for one the parser
// does not know ("mfrac", "m:math" in XHTML) the name it was written with,
// any prefix dropped.
std::string element_name(const GumboNode* element);

// The <math> element `math` (at nesting depth `depth`) and its content.
MathNode math_tree(const GumboNode* math, Budget& budget, unsigned depth);

}  // namespace quillnest::convert
