#pragma once
// Every pattern of the built-in grammars, for tests that hold a rewriting
// of patterns against the patterns as written.

#include <set>
#include <string>

#include "grammar_dump.hpp"

namespace quillnest::render::testing {

std::set<std::string> grammar_patterns(const GrammarDump& dump);

}  // namespace quillnest::render::testing
