// The MathML of a page, as the HTML parser gives it, for the formula
// translation.
#pragma once

#include <gumbo.h>

#include <string_view>

#include "convert/limits.hpp"
#include "convert/math/mathml.hpp"

namespace quillnest::convert {

// The name an element was written with, as it stands ("m:math"); empty
// for one the parser made up.
std::string_view written_name(const GumboNode* element);

// The <math> element `math` (at nesting depth `depth`) and its content.
MathNode math_tree(const GumboNode* math, Budget& budget, unsigned depth);

}  // namespace quillnest::convert
