#pragma once
// Line-by-line TextMate tokenizer over a CompiledGrammar. The state stack is
// carried from one line to the next; every working structure lives in this
// object, so one tokenizer serves one block on one thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compiled_grammar.hpp"
#include "regex.hpp"

namespace quillnest::render {

// Scopes of a token, innermost last; nodes are shared between tokens.
struct ScopeList {
  const ScopeList* parent = nullptr;
  std::string_view scope;
  int depth = 0;
};

struct Token {
  int end = 0;  // byte offset in the line where the token ends
  const ScopeList* scopes = nullptr;
};

class Tokenizer {
 public:
  // Without a search way the grammar's timed choice is used.
  Tokenizer(const CompiledGrammar& grammar, SearchLimits limits, std::optional<SearchWay> way = std::nullopt);
  ~Tokenizer();

  // Tokenizes one line, its line feed included when it has one; the tokens
  // cover the whole line. Throws SearchBoundHit when a bound is reached.
  void tokenize_line(std::string_view line, std::vector<Token>& tokens);
  // Forgets the state carried between lines, as at the start of a block.
  void reset();
  // The scopes of a line tokenized without the grammar's rules.
  const ScopeList* root_scopes();

 private:
  struct Frame;
  struct LineText;
  struct Match;
  class LineRun;

  void run_line(std::string_view line, std::vector<Token>& tokens);
  const ScopeList* push_scopes(const ScopeList* base, std::string_view scope_path);
  std::string_view expand(const ScopeTemplate& name, const LineText& text, const MatchGroups& groups);
  const Frame* new_frame(const Frame& frame);
  bool find(const Scanner& scanner, const LineText& text, int from, Match& out);
  const Scanner& resolved_scanner(const Scanner& scanner, int rule_id, bool is_while, std::size_t variant,
                                  const std::string& tail_source);

  const CompiledGrammar& grammar_;
  SearchContext search_;
  std::optional<SearchWay> forced_way_;
  const Frame* stack_ = nullptr;
  const ScopeList* root_scopes_ = nullptr;
  std::uint64_t line_number_ = 0;
  std::deque<ScopeList> scope_arena_;
  std::deque<Frame> frame_arena_;
  std::deque<std::string> string_arena_;
  std::deque<Regex> own_regexes_;  // outlives the sets that search them
  std::unordered_map<std::string, Scanner> resolved_scanners_;
  std::unordered_map<const Scanner*, std::unique_ptr<RegexSet>> own_sets_;
};

}  // namespace quillnest::render
