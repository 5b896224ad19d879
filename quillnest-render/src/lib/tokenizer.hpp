#pragma once
// Line-by-line TextMate tokenizer over a CompiledGrammar. The state stack is
// carried from one line to the next; every working structure lives in this
// object, so one tokenizer serves one block on one thread.

#include <cstdint>
#include <deque>
#include <memory>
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
  bool owns_name = false;  // the name was filled in from the text and lives in the tokenizer
};

struct Token {
  int end = 0;  // byte offset in the line where the token ends
  const ScopeList* scopes = nullptr;
};

class Tokenizer {
 public:
  // The limits' time budget starts now.
  explicit Tokenizer(const CompiledGrammar& grammar, const SearchLimits& limits = {});
  ~Tokenizer();

  // Tokenizes one line, its line feed included when it has one; the tokens
  // cover the whole line; their scopes stay valid through the next call too,
  // so that the next line's can be compared with them. Throws
  // SearchBoundHit when a bound is reached.
  void tokenize_line(std::string_view line, std::vector<Token>& tokens);
  // Forgets the state carried between lines, as at the start of a block.
  void reset();
  // The scopes of a line tokenized without the grammar's rules.
  const ScopeList* root_scopes();
  // The limits' time budget is spent.
  bool budget_spent() { return search_.budget_spent(); }

 private:
  struct Frame;
  struct LineText;
  struct Match;
  struct OpenCapture;
  class LineRun;

  // What lines leave behind: the frames and scopes made for them. Only the
  // state stack outlives its line; the rest is dropped now and then.
  struct Arena {
    std::deque<ScopeList> scopes;
    std::deque<Frame> frames;
    std::deque<std::string> strings;
    std::size_t size() const;
  };

  void release_line_state();
  void keep_only_the_state_stack();
  const ScopeList* push_scopes(const ScopeList* base, std::string_view scope_path, bool owned);
  std::string_view expand(const ScopeTemplate& name, const LineText& text, const MatchGroups& groups, bool& owned);
  const Frame* new_frame(const Frame& frame);
  bool find(const Scanner& scanner, const LineText& text, int from, Match& out);
  const Scanner& resolved_scanner(const Scanner& scanner, int rule_id, bool is_while, std::size_t variant,
                                  const std::string& tail_source);

  const CompiledGrammar& grammar_;
  SearchContext search_;
  const Frame* stack_ = nullptr;
  const ScopeList* root_scopes_ = nullptr;
  std::uint64_t line_number_ = 0;
  Arena arena_;
  Arena previous_arena_;
  std::size_t release_at_ = 0;
  // Buffers reused by every line, so that a search allocates nothing.
  std::vector<std::string_view> scope_path_;
  std::vector<const Frame*> while_frames_;
  std::vector<OpenCapture> open_captures_;
  // Scanners whose end or while pattern is filled in from the text.
  std::deque<Regex> own_regexes_;  // outlives the sets that search them
  std::unordered_map<std::string, Scanner> resolved_scanners_;
  std::unordered_map<const Scanner*, std::unique_ptr<RegexSet>> own_sets_;
  struct LastResolved {
    const Scanner* scanner = nullptr;
    std::size_t variant = 0;
    const std::string* tail = nullptr;
    const Scanner* resolved = nullptr;
  } last_resolved_;
};

}  // namespace quillnest::render
