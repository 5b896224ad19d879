#pragma once
// Grammars build names from a class repeated greedily inside a group that
// many places call, "(?<id>[_[:alpha:]][_[:alnum:]]*)", and follow it with
// something no name character can begin ("\s*::", "\s+", "(?=[,;)])").
// A failing try then gives the name back one character at a time, and tries
// everything after it again for each, at every position of the line.
// Oniguruma makes such a repeat possessive itself only when a plain
// character follows it in the same group. Where nothing that can follow the
// repeat (through group ends, every call of the group, loops and
// lookaheads) can begin with a character the repeat takes, no giving back
// can lead to a match: the possessive repeat finds the same match with the
// same groups, in far fewer steps.

#include <string>
#include <string_view>

namespace quillnest::render {

// The pattern (Oniguruma's default syntax, compiled with captured groups)
// with "+" after each greedy "*", "+" or "?" of one character class that
// cannot give back usefully; unchanged when it holds a construct this
// reading does not follow (ignored case among them).
std::string possessive_repeats(std::string_view pattern);

}  // namespace quillnest::render
