#pragma once
// The rule graph of one root grammar: every rule reachable from it, with
// includes resolved the TextMate way ($self, $base, #name, other grammars by
// scope name). Shared read-only between threads; the rules of another
// grammar it includes are linked when a tokenizer first reaches them, and
// the pattern scanners are compiled on first use.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chunked_table.hpp"
#include "grammar_dump.hpp"
#include "regex_cache.hpp"
#include "scope_selector.hpp"

namespace quillnest::render {

inline constexpr int kEndRuleId = -1;
inline constexpr int kWhileRuleId = -2;
inline constexpr int kMaxIncludeDepth = 512;
inline constexpr std::string_view kNeverMatches = "\xEF\xBF\xBF";  // U+FFFF, absent from real text

// A rule's name or contentName; "$1" and "${1:/downcase}" refer to captures.
struct ScopeTemplate {
  std::optional<std::string_view> text;
  bool refers_to_captures = false;
};

struct RegexSource {
  std::string source;
  bool has_anchor = false;           // \A or \G, resolved per search position
  bool has_back_references = false;  // \1 in an end or while pattern
  int rule_id = 0;

  RegexSource() = default;
  RegexSource(std::string_view pattern, int rule);
  // \A and \G turned into a never-matching character where not allowed.
  std::string with_anchors(bool allow_a, bool allow_g) const;
};

struct CaptureRule {
  bool present = false;
  ScopeTemplate name;
  ScopeTemplate content_name;
  int retokenize_rule = 0;  // rule whose patterns run over the captured text
};

enum class RuleKind : std::uint8_t { match, include_only, begin_end, begin_while };

// The patterns one search tries, in order, with the rule each belongs to.
struct Scanner {
  std::vector<const Regex*> regexes;
  std::vector<int> rule_ids;
  int back_reference_slot = -1;  // the end/while pattern resolved per state
  std::uint64_t serial = 0;      // unique in the process; 0 for a tokenizer's own scanner
};

// A fresh serial for a scanner whose search state may be kept per thread.
std::uint64_t next_scanner_serial();

struct CompiledRule {
  RuleKind kind = RuleKind::include_only;
  std::atomic<bool> registered = false;  // set once the rule's own includes are compiled
  ScopeTemplate name;
  ScopeTemplate content_name;
  RegexSource head;  // match or begin
  RegexSource tail;  // end or while
  std::vector<CaptureRule> captures;       // of match, or of begin
  std::vector<CaptureRule> tail_captures;  // of end or while
  std::vector<int> patterns;
  bool has_missing_patterns = false;
  bool apply_end_pattern_last = false;

  mutable std::array<std::atomic<const Scanner*>, 4> scanners{};
  mutable std::array<std::atomic<const Scanner*>, 4> while_scanners{};
};

struct Injection {
  ScopeSelector::Alternative selector;
  int rule_id = 0;
};

using ScopeIndex = std::unordered_map<std::string_view, std::uint32_t>;

class RuleLinker;

class CompiledGrammar {
 public:
  // Throws std::runtime_error when the root grammar's rules cannot be linked.
  CompiledGrammar(const GrammarDump& dump, const ScopeIndex& grammars_by_scope, std::uint32_t root_grammar,
                  RegexCache& regexes);
  ~CompiledGrammar();

  int root_rule() const { return root_rule_; }
  std::string_view root_scope() const { return root_scope_; }
  // Links the rule's grammar on first request; throws std::runtime_error
  // when that grammar's rules cannot be linked.
  const CompiledRule& rule(int id) const {
    const CompiledRule& found = rules_[static_cast<std::size_t>(id)];
    return found.registered.load(std::memory_order_acquire) ? found : link(id);
  }
  // The rules made so far, linked or waiting for their grammar.
  std::size_t rule_count() const { return rules_.size(); }
  const std::vector<Injection>& injections() const { return injections_; }

  // The scanner over a rule's patterns (with its end pattern first or last).
  const Scanner& scanner(int rule_id, bool allow_a, bool allow_g) const;
  // The scanner holding just a begin/while rule's while pattern.
  const Scanner& while_scanner(int rule_id, bool allow_a, bool allow_g) const;

 private:
  const CompiledRule& link(int id) const;
  const Scanner& build_scanner(const CompiledRule& rule, bool for_while, bool allow_a, bool allow_g) const;

  ChunkedTable<CompiledRule> rules_;
  std::vector<Injection> injections_;
  int root_rule_ = 0;
  std::string_view root_scope_;
  RegexCache& regexes_;
  std::unique_ptr<RuleLinker> linker_;
  mutable std::mutex link_mutex_;
  mutable std::mutex scanner_mutex_;
  mutable std::deque<Scanner> scanner_store_;
};

}  // namespace quillnest::render
