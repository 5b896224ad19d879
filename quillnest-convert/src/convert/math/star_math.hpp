// StarMath, the formula language OpenDocument formula objects keep their
// source in, to TeX: relations, sums and products by their precedence,
// fractions ("over"), scripts, roots, operators with limits, brackets that
// grow, functions, attributes and fonts, matrices and stacks, Greek
// letters and the named symbols. A word it does not know is a variable's
// name, a character it does not know stays as it is; a formula nested
// past any sense keeps its source as text.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::convert {

std::string star_math_to_tex(std::string_view source);

}  // namespace quillnest::convert
