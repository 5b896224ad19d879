// Superscripts and subscripts in a note, which Markdown has no markup for:
// written with the Unicode characters of their kind where there is one
// for each character (x², H₂O, 10⁻³), else as a word of their own, so that
// they do not run into the word they are set against.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillnest::convert {

enum class Script : unsigned char { None, Super, Sub };

// `text` in superscript or subscript characters; none when one of its
// characters has no such form.
std::optional<std::string> unicode_script(std::string_view text, Script script);

// Whether the text begins, or ends, with a letter of an alphabet written
// with spaces between words (Latin, Greek, Cyrillic), which a raised or
// lowered word next to it would run into.
bool starts_with_letter(std::string_view text);
bool ends_with_letter(std::string_view text);

}  // namespace quillnest::convert
