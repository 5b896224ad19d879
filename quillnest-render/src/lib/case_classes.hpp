#pragma once
// Oniguruma compares an ignore-case letter by folding the text at every
// try, and gives an ignore-case class such as "[-\w]" the many-character
// folds of its members ("ß" matches "ss"), which in a look-behind it tries
// at every position: a long ignore-case keyword list then costs
// microseconds at each position of a line. On text that is all ASCII the
// same pattern can be written without ignoring case, its letters and
// classes spelled out in both cases, and is then tested from tables.

#include <optional>
#include <string>
#include <string_view>

namespace quillnest::render {

// The pattern (Oniguruma's default syntax) rewritten to match on text of
// ASCII characters alone exactly as it does: every region that ignores case
// no longer does, its letters and classes written in both cases. Nothing
// when no region ignores case or the pattern holds a construct whose
// ignore-case meaning this rewriting does not follow.
std::optional<std::string> ascii_case_form(std::string_view pattern);

bool is_ascii(std::string_view text);

}  // namespace quillnest::render
