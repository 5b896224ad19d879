#include "link_order.hpp"

#include <string_view>

namespace quillnest::render {
namespace {

struct GrammarLinks {
  bool nested_repositories = false;
  std::vector<std::uint32_t> includes;  // grammars included by scope name
};

class LinkScan {
 public:
  LinkScan(const GrammarDump& dump, const ScopeIndex& by_scope, GrammarLinks& out)
      : dump_(dump), by_scope_(by_scope), out_(out) {}

  void rules(ListRef list) {
    for (std::uint32_t index : dump_.list(list))
      if (index != kNoIndex)
        rule(index);
  }
  void repository(ListRef pairs) {
    for (std::uint32_t i = 0; i < pairs.count; ++i)
      rule(dump_.pair_rule(pairs, i));
  }

  void rule(std::uint32_t index) {
    const RawRule raw = dump_.rule(index);
    if (raw.include)
      include(*raw.include);
    if (raw.repository.count && !raw.match && !raw.begin)
      out_.nested_repositories = true;
    rules(raw.patterns);
    rules(raw.captures);
    rules(raw.begin_captures);
    rules(raw.end_captures);
    rules(raw.while_captures);
    repository(raw.repository);
  }

 private:
  void include(std::string_view include) {
    if (include.starts_with('#') || include == "$self" || include == "$base")
      return;
    const auto found = by_scope_.find(include.substr(0, include.find('#')));
    if (found != by_scope_.end())
      out_.includes.push_back(found->second);
  }

  const GrammarDump& dump_;
  const ScopeIndex& by_scope_;
  GrammarLinks& out_;
};

}  // namespace

std::vector<bool> grammars_linked_with_includer(const GrammarDump& dump, const ScopeIndex& by_scope) {
  std::vector<GrammarLinks> links(dump.grammar_count());
  std::vector<bool> out(dump.grammar_count());
  for (std::uint32_t i = 0; i < dump.grammar_count(); ++i) {
    const RawGrammar grammar = dump.grammar(i);
    LinkScan scan(dump, by_scope, links[i]);
    if (grammar.self_rule != kNoIndex)
      scan.rule(grammar.self_rule);
    scan.repository(grammar.repository);
    scan.repository(grammar.injections);
    out[i] = links[i].nested_repositories;
  }
  // Leading to such a grammar is enough, through any number of others.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < links.size(); ++i) {
      if (out[i])
        continue;
      for (std::uint32_t included : links[i].includes)
        if (out[included]) {
          out[i] = true;
          changed = true;
          break;
        }
    }
  }
  return out;
}

}  // namespace quillnest::render
