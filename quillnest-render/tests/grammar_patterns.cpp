#include "grammar_patterns.hpp"

#include <vector>

namespace quillnest::render::testing {

// By walking the grammars' rules.
std::set<std::string> grammar_patterns(const GrammarDump& dump) {
  std::set<std::string> out;
  std::set<std::uint32_t> seen;
  std::vector<std::uint32_t> todo;
  auto add_list = [&](ListRef list, bool pairs) {
    for (std::uint32_t i = 0; i < list.count; ++i)
      todo.push_back(pairs ? dump.pair_rule(list, i) : dump.list(list)[i]);
  };
  for (std::size_t g = 0; g < dump.grammar_count(); ++g) {
    const RawGrammar grammar = dump.grammar(g);
    todo.push_back(grammar.self_rule);
    add_list(grammar.repository, true);
    add_list(grammar.injections, true);
  }
  while (!todo.empty()) {
    const std::uint32_t index = todo.back();
    todo.pop_back();
    if (index == kNoIndex || !seen.insert(index).second)
      continue;
    const RawRule rule = dump.rule(index);
    for (const auto& pattern : {rule.match, rule.begin, rule.end, rule.while_})
      if (pattern)
        out.emplace(*pattern);
    add_list(rule.patterns, false);
    add_list(rule.captures, false);
    add_list(rule.begin_captures, false);
    add_list(rule.end_captures, false);
    add_list(rule.while_captures, false);
    add_list(rule.repository, true);
  }
  return out;
}

}  // namespace quillnest::render::testing
