#pragma once
// Links the rules of a root grammar the way TextMate grammars are linked:
// each rule object gets one id per grammar instance, assigned before its own
// patterns are compiled, so recursive includes terminate. The root grammar
// is linked at once; a grammar it includes by scope name is linked when one
// of its rules is first asked for (unless the dump marks it to be linked
// with its includer), so that a note's embedded languages cost
// nothing until a tokenizer reaches them. Not thread-safe: the compiled
// grammar serialises the calls.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compiled_grammar.hpp"

namespace quillnest::render {

class RuleLinker {
 public:
  RuleLinker(const GrammarDump& dump, const ScopeIndex& by_scope, ChunkedTable<CompiledRule>& rules);

  // Links the root grammar and its injections; the id of its root rule.
  int link_root(std::uint32_t root_grammar, std::string_view& root_scope, std::vector<Injection>& injections);
  // Links the grammar rule `id` belongs to, if it waits for that.
  void link_grammar_of(int id);

 private:
  struct Instance {
    std::uint32_t grammar;
    std::uint32_t base_instance;  // $base: the root grammar's $self, as seen from here
    std::uint32_t base_rule;
    bool linked = false;
    std::vector<int> waiting;  // its rules other grammars reached, in that order
  };
  // A repository in scope: nested rule repositories chain to the grammar's own.
  struct Repository {
    std::uint32_t instance;
    ListRef entries;
    const Repository* outer;
  };
  struct RuleRef {
    std::uint32_t instance;
    std::uint32_t rule;
  };
  // Where an include leads, and the repository the rule is linked in there.
  struct Target {
    RuleRef rule;
    Repository repository;
  };
  // A rule made for a grammar not linked yet.
  struct Waiting {
    std::uint32_t instance;
    std::uint32_t rule;
  };

  Repository top_repository(std::uint32_t instance) const;
  std::optional<RuleRef> lookup(const Repository& repository, std::string_view name) const;
  std::optional<std::uint32_t> external_instance(std::string_view scope, std::uint32_t from_instance);
  std::optional<Target> resolve_include(std::string_view include, const Repository& repository);

  int compile_include(std::string_view include, const Repository& repository);
  int compile_rule(std::uint32_t instance, std::uint32_t raw_index, const Repository& repository);
  void compile_body(std::uint32_t instance, std::uint32_t raw_index, int id, const Repository& repository);
  void compile_patterns(std::uint32_t instance, ListRef patterns, const Repository& repository, CompiledRule& into);
  std::vector<CaptureRule> compile_captures(std::uint32_t instance, ListRef captures, const Repository& repository);
  void add_pattern(int id, std::vector<int>& out);

  // Whether a rule is left out of the lists that include it: one whose
  // patterns are all missing. A rule waiting for its grammar is judged from
  // the dump, as linking it would judge it.
  bool is_dropped(int id);
  bool dropped_in_dump(std::uint32_t instance, std::uint32_t raw_index, const Repository& repository,
                       std::vector<std::uint64_t>& path);
  bool all_dropped(std::uint32_t instance, ListRef patterns, const Repository& repository,
                   std::vector<std::uint64_t>& path);
  bool include_dropped(std::string_view include, const Repository& repository, std::vector<std::uint64_t>& path);

  const GrammarDump& dump_;
  const ScopeIndex& by_scope_;
  ChunkedTable<CompiledRule>& rules_;
  std::vector<Instance> instances_;
  std::unordered_map<std::string_view, std::uint32_t> external_;
  std::unordered_map<std::uint64_t, int> ids_;
  std::unordered_map<int, Waiting> waiting_;
  int depth_ = 0;
};

}  // namespace quillnest::render
