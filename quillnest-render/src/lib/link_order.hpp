#pragma once
// Which grammars must be linked together with the grammar that includes
// them. A rule is linked in the repository of the path that first reaches
// it, so in a grammar with nested repositories the order in which its rules
// are reached decides what some includes resolve to; such a grammar, and
// every grammar that leads to it, is linked in the includer's order, at
// once. Every other grammar can wait until a tokenizer reaches it.

#include <vector>

#include "compiled_grammar.hpp"

namespace quillnest::render {

// By grammar index in the dump.
std::vector<bool> grammars_linked_with_includer(const GrammarDump& dump, const ScopeIndex& by_scope);

}  // namespace quillnest::render
