#pragma once
// Grammars list keywords as long alternations of plain words, which a
// backtracking engine tries one by one at every position. Factoring their
// common prefixes into nested groups ("align-content|align-items|all" as
// "al(?:ign-(?:content|items)|l)") keeps what matches and in which order the
// alternatives are tried, but fails after a character or two instead of
// after every word.

#include <string>
#include <string_view>

namespace quillnest::render {

// The pattern with every group (and the pattern itself) whose content is an
// alternation of plain words factored; other text is copied unchanged.
// `ascii_text`: for a pattern only ever searched on ASCII text, where no
// pair of letters ignoring case can match a single character ("ss" as "ß"),
// so every letter may be shared on its own.
std::string factor_word_alternations(std::string_view pattern, bool ascii_text = false);

}  // namespace quillnest::render
