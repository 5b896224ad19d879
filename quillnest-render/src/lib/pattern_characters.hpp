#pragma once
// Characters read out of an Oniguruma pattern's source, for the readings of
// patterns that rewrite them or learn from them.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace quillnest::render {

// The UTF-8 sequence at `at` as a code point, `at` moved past it; nothing
// when the pattern ends inside it.
std::optional<char32_t> read_code_point(std::string_view pattern, std::size_t& at);

// The one character the escape at `at` (just after its backslash) stands
// for, `at` moved past it: "\n", "\x41", "\x{263a}", "\u00e9", "\012", an
// escaped punctuation character. Nothing for an escape that stands for no
// single character (a class, a reference, a letter this reading does not
// know) or one cut short.
std::optional<char32_t> read_escaped_code_point(std::string_view pattern, std::size_t& at);

// The member of a class at `at` that stands for characters: one character,
// an escape of one ("\b" being a backspace here) or a range of these
// ("a-z"); `at` moved past it. Its first and last code points; nothing when
// it is malformed. Shorthands and properties are the caller's to read first.
std::optional<std::pair<char32_t, char32_t>> read_class_range(std::string_view pattern, std::size_t& at);

}  // namespace quillnest::render
