// Office Math (the formulas of Word documents) to TeX: fractions,
// scripts, radicals, large operators with their limits, delimiters,
// matrices, accents, bars, group characters, functions, equation arrays
// and text runs. An element without a translation keeps its content.
#pragma once

#include "convert/math/mathml.hpp"

namespace quillnest::convert {

class XmlStream;

// At the Start of an m:oMath (a formula in a line) or an m:oMathPara (a
// formula on its own): the formula, read to the element's End.
Formula read_office_math(XmlStream& x);

}  // namespace quillnest::convert
