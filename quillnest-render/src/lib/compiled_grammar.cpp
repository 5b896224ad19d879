/*
 * Turns linked grammar rules into scanners, each a list of compiled regexes with the rule ids they
 * stand for. Pattern text is prepared once per RegexSource, and the constructor links the root
 * grammar. A scanner is built on the first request for a rule and a pair of anchor permissions,
 * then published through an atomic slot of that rule, so later requests take no scanner lock.
 * Linking and scanner building each have their own mutex.
 */
#include "compiled_grammar.hpp"

#include <algorithm>
#include <stdexcept>

#include "rule_linker.hpp"

namespace quillnest::render {
namespace {

bool has_back_reference(std::string_view source) {
  for (std::size_t i = 0; i + 1 < source.size(); ++i)
    if (source[i] == '\\' && source[i + 1] >= '0' && source[i + 1] <= '9')
      return true;
  return false;
}

// An index from 0 to 3: \G alone gives 1, \A alone 2, both 3.
std::size_t variant(bool allow_a, bool allow_g) { return (allow_a ? 2 : 0) + (allow_g ? 1 : 0); }

}  // namespace

RegexSource::RegexSource(std::string_view pattern, int rule) : rule_id(rule) {
  source.reserve(pattern.size());
  // Escapes are read in pairs, so in `\\z` the second backslash belongs to the first and the z
  // stays a plain letter. A lone backslash at the end is copied as it is.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      const char next = pattern[i + 1];
      if (next == 'z') {
        // Oniguruma's \z would match before the line feed we append to every line.
        source += "$(?!\\n)(?<!\\n)";
      } else {
        has_anchor = has_anchor || next == 'A' || next == 'G';
        source += pattern[i];
        source += next;
      }
      ++i;
      continue;
    }
    source += pattern[i];
  }
  has_back_references = has_back_reference(source);
}

std::string RegexSource::with_anchors(bool allow_a, bool allow_g) const {
  if (!has_anchor)
    return source;
  std::string out;
  out.reserve(source.size() + 8);
  for (std::size_t i = 0; i < source.size(); ++i) {
    out += source[i];
    if (source[i] != '\\' || i + 1 >= source.size())
      continue;
    const char next = source[++i];
    // The backslash is already in `out`, so kNeverMatches has to read as the rest of an escape.
    if ((next == 'A' && !allow_a) || (next == 'G' && !allow_g))
      out += kNeverMatches;
    else
      out += next;
  }
  return out;
}

// The counter is shared by all grammars in the process, and the first serial is 1.
std::uint64_t next_scanner_serial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

CompiledGrammar::CompiledGrammar(const GrammarDump& dump, const ScopeIndex& grammars_by_scope,
                                 std::uint32_t root_grammar, RegexCache& regexes)
    : regexes_(regexes), linker_(std::make_unique<RuleLinker>(dump, grammars_by_scope, rules_)) {
  root_rule_ = linker_->link_root(root_grammar, root_scope_, injections_);
}

// Defined here because unique_ptr needs the complete RuleLinker type to delete it.
CompiledGrammar::~CompiledGrammar() = default;

const CompiledRule& CompiledGrammar::link(int id) const {
  // Started before the lock, so its lifetime also covers waiting for another thread's linking.
  const PreparationTimer timer;
  std::lock_guard lock(link_mutex_);
  linker_->link_grammar_of(id);
  const CompiledRule& linked = rules_[static_cast<std::size_t>(id)];
  if (!linked.registered.load(std::memory_order_relaxed))
    throw std::runtime_error("grammar rule " + std::to_string(id) + " could not be linked");
  return linked;
}

namespace {

// Include-only rules contribute their patterns in place, recursively.
void collect_patterns(const CompiledGrammar& grammar, const std::vector<int>& patterns,
                      std::vector<const RegexSource*>& out, int depth) {
  // Turns an endless include cycle into an exception before it exhausts the stack; an acyclic
  // chain nested deeper than the limit is refused too.
  if (depth > kMaxIncludeDepth)
    throw std::runtime_error("grammar includes form a cycle");
  for (int id : patterns) {
    const CompiledRule& rule = grammar.rule(id);
    // Order is kept: a rule A, an include of B and C, then D give A, B, C, D.
    if (rule.kind == RuleKind::include_only)
      collect_patterns(grammar, rule.patterns, out, depth + 1);
    else
      out.push_back(&rule.head);
  }
}

}  // namespace

const Scanner& CompiledGrammar::build_scanner(const CompiledRule& rule, bool for_while, bool allow_a,
                                              bool allow_g) const {
  std::vector<const RegexSource*> sources;
  int tail_slot = -1;
  if (for_while) {
    sources.push_back(&rule.tail);
    tail_slot = 0;
  } else {
    collect_patterns(*this, rule.patterns, sources, 0);
    if (rule.kind == RuleKind::begin_end) {
      if (rule.apply_end_pattern_last) {
        sources.push_back(&rule.tail);
        tail_slot = static_cast<int>(sources.size()) - 1;
      } else {
        // Putting the end pattern first shifts the others by one: with three patterns it takes
        // slot 0 and they take 1 to 3, whereas applied last it takes slot 3.
        sources.insert(sources.begin(), &rule.tail);
        tail_slot = 0;
      }
    }
  }
  // \A and \G only vary the result when some pattern of the list has one.
  const bool anchored = std::any_of(sources.begin(), sources.end(), [](const RegexSource* s) { return s->has_anchor; });
  Scanner scanner;
  if (tail_slot >= 0 && rule.tail.has_back_references)
    scanner.back_reference_slot = tail_slot;
  scanner.serial = next_scanner_serial();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // The end/while pattern with back-references is compiled per state, once filled in.
    const bool per_state = static_cast<int>(i) == scanner.back_reference_slot;
    const RegexSource& source = *sources[i];
    // The null entry keeps `regexes` and `rule_ids` parallel, so one index serves both. If no
    // source is anchored, all four variants request the same texts.
    scanner.regexes.push_back(
        per_state ? nullptr : &regexes_.get(anchored ? source.with_anchors(allow_a, allow_g) : source.source));
    scanner.rule_ids.push_back(source.rule_id);
  }
  // The rule's slot and the callers keep this element's address, so the store must never move or
  // drop its elements. The caller holds scanner_mutex_, which guards this append.
  scanner_store_.push_back(std::move(scanner));
  return scanner_store_.back();
}

const Scanner& CompiledGrammar::scanner(int rule_id, bool allow_a, bool allow_g) const {
  const CompiledRule& rule = this->rule(rule_id);
  auto& slot = rule.scanners[variant(allow_a, allow_g)];
  // Acquire pairs with the release store below, so a thread that sees the pointer also sees the
  // finished scanner.
  if (const Scanner* ready = slot.load(std::memory_order_acquire))
    return *ready;
  const PreparationTimer timer;
  std::lock_guard lock(scanner_mutex_);
  // Another thread may have built it while this one waited; the mutex already orders the two, so
  // relaxed is enough.
  if (const Scanner* ready = slot.load(std::memory_order_relaxed))
    return *ready;
  const Scanner& built = build_scanner(rule, false, allow_a, allow_g);
  // Stored only after a complete build: if building throws, the slot stays null and the next call
  // tries again.
  slot.store(&built, std::memory_order_release);
  return built;
}

const Scanner& CompiledGrammar::while_scanner(int rule_id, bool allow_a, bool allow_g) const {
  const CompiledRule& rule = this->rule(rule_id);
  // Separate slots from scanner(), since one rule can have both its pattern list and its lone
  // while pattern cached.
  auto& slot = rule.while_scanners[variant(allow_a, allow_g)];
  if (const Scanner* ready = slot.load(std::memory_order_acquire))
    return *ready;
  const PreparationTimer timer;
  std::lock_guard lock(scanner_mutex_);
  if (const Scanner* ready = slot.load(std::memory_order_relaxed))
    return *ready;
  const Scanner& built = build_scanner(rule, true, allow_a, allow_g);
  slot.store(&built, std::memory_order_release);
  return built;
}

}  // namespace quillnest::render
