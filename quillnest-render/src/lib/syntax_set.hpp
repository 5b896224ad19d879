#pragma once
// The built-in syntax definitions: the embedded dump, the lookup of a
// definition by language token, and each definition's rule graph, built on
// first use and then shared by every thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compiled_grammar.hpp"
#include "grammar_dump.hpp"
#include "regex_cache.hpp"

namespace quillnest::render {

struct SyntaxDefinition {
  std::uint32_t index = 0;
  std::string_view name;          // "python"
  std::string_view display_name;  // "Python"
  std::string_view scope_name;    // "source.python"
};

class SyntaxSet {
 public:
  // Throws std::runtime_error when the dump is unreadable.
  explicit SyntaxSet(std::span<const std::uint8_t> dump);
  ~SyntaxSet();

  // The definitions in dump order; the first is "Plain Text".
  const std::vector<SyntaxDefinition>& syntaxes() const { return syntaxes_; }
  const SyntaxDefinition& plain_text() const { return syntaxes_.front(); }
  // By name, alias or file extension, ignoring ASCII case; null when unknown.
  const SyntaxDefinition* find_by_token(std::string_view token) const;
  // Throws std::runtime_error when the grammar cannot be linked.
  const CompiledGrammar& grammar(const SyntaxDefinition& syntax) const;

 private:
  GrammarDump dump_;
  std::vector<SyntaxDefinition> syntaxes_;
  std::unordered_map<std::string, std::uint32_t> by_token_;
  ScopeIndex by_scope_;
  mutable RegexCache regexes_;
  mutable std::mutex compile_mutex_;
  mutable std::vector<std::unique_ptr<const CompiledGrammar>> compiled_;
};

// The dump compiled into the library.
std::span<const std::uint8_t> embedded_syntax_dump();

}  // namespace quillnest::render
