#include "compiled_grammar.hpp"

#include <algorithm>
#include <stdexcept>

namespace quillnest::render {
namespace {

constexpr std::string_view kNeverMatches = "\xEF\xBF\xBF";  // U+FFFF, absent from real text
constexpr int kMaxIncludeDepth = 512;

bool refers_to_captures(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '$')
      continue;
    const char next = text[i + 1];
    if (next >= '0' && next <= '9')
      return true;
    if (next == '{' && i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9')
      return true;
  }
  return false;
}

ScopeTemplate scope_template(const std::optional<std::string_view>& text) {
  ScopeTemplate out;
  out.text = text;
  out.refers_to_captures = text && refers_to_captures(*text);
  return out;
}

bool has_back_reference(std::string_view source) {
  for (std::size_t i = 0; i + 1 < source.size(); ++i)
    if (source[i] == '\\' && source[i + 1] >= '0' && source[i + 1] <= '9')
      return true;
  return false;
}

std::size_t variant(bool allow_a, bool allow_g) { return (allow_a ? 2 : 0) + (allow_g ? 1 : 0); }

}  // namespace

RegexSource::RegexSource(std::string_view pattern, int rule) : rule_id(rule) {
  source.reserve(pattern.size());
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
    if ((next == 'A' && !allow_a) || (next == 'G' && !allow_g))
      out += kNeverMatches;
    else
      out += next;
  }
  return out;
}

// Mirrors how TextMate grammars are linked: each rule object gets one id
// per grammar instance, assigned before its own patterns are compiled, so
// recursive includes terminate.
class RuleGraphBuilder {
 public:
  RuleGraphBuilder(CompiledGrammar& out, const GrammarDump& dump, const ScopeIndex& by_scope)
      : out_(out), dump_(dump), by_scope_(by_scope) {}

  void build(std::uint32_t root_grammar) {
    const RawGrammar grammar = dump_.grammar(root_grammar);
    instances_.push_back({root_grammar, 0, grammar.self_rule});
    const Repository top = top_repository(0);
    out_.root_scope_ = grammar.scope_name;
    out_.root_rule_ = compile_rule(0, grammar.self_rule, top);
    for (std::uint32_t i = 0; i < grammar.injections.count; ++i) {
      const std::string_view selector = dump_.pair_name(grammar.injections, i);
      const int rule = compile_rule(0, dump_.pair_rule(grammar.injections, i), top);
      for (auto& alternative : ScopeSelector::parse(selector))
        out_.injections_.push_back({std::move(alternative), rule});
    }
    std::stable_sort(out_.injections_.begin(), out_.injections_.end(),
                     [](const Injection& a, const Injection& b) { return a.selector.priority < b.selector.priority; });
  }

 private:
  struct Instance {
    std::uint32_t grammar;
    std::uint32_t base_instance;  // $base: the root grammar's $self, as seen from here
    std::uint32_t base_rule;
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

  Repository top_repository(std::uint32_t instance) const {
    return {instance, dump_.grammar(instances_[instance].grammar).repository, nullptr};
  }

  std::optional<RuleRef> lookup(const Repository& repository, std::string_view name) const {
    const Instance& instance = instances_[repository.instance];
    if (name == "$self")
      return RuleRef{repository.instance, dump_.grammar(instance.grammar).self_rule};
    if (name == "$base")
      return RuleRef{instance.base_instance, instance.base_rule};
    for (const Repository* r = &repository; r; r = r->outer)
      if (auto found = dump_.find_in_repository(r->entries, name))
        return RuleRef{repository.instance, *found};
    return std::nullopt;
  }

  std::optional<std::uint32_t> external_instance(std::string_view scope, std::uint32_t from_instance) {
    if (auto it = external_.find(scope); it != external_.end())
      return it->second;
    const auto grammar = by_scope_.find(scope);
    if (grammar == by_scope_.end())
      return std::nullopt;
    const Instance& from = instances_[from_instance];
    const auto index = static_cast<std::uint32_t>(instances_.size());
    instances_.push_back({grammar->second, from.base_instance, from.base_rule});
    external_.emplace(scope, index);
    return index;
  }

  int compile_include(std::string_view include, const Repository& repository) {
    std::optional<RuleRef> target;
    std::optional<Repository> target_repository;
    const std::size_t sharp = include.find('#');
    if (include == "$base" || include == "$self" || sharp == 0) {
      target = lookup(repository, sharp == 0 ? include.substr(1) : include);
      if (!target)
        return -1;
      return compile_rule(target->instance, target->rule, repository);
    }
    const std::string_view scope = include.substr(0, sharp);
    const auto instance = external_instance(scope, repository.instance);
    if (!instance)
      return -1;
    const Repository external = top_repository(*instance);
    if (sharp == std::string_view::npos)
      target = RuleRef{*instance, dump_.grammar(instances_[*instance].grammar).self_rule};
    else
      target = lookup(external, include.substr(sharp + 1));
    if (!target)
      return -1;
    return compile_rule(target->instance, target->rule, external);
  }

  // A rule that only includes patterns that are all missing is dropped.
  void add_pattern(int id, std::vector<int>& out) {
    if (id == -1)
      return;
    const CompiledRule& rule = *out_.rules_[static_cast<std::size_t>(id)];
    if (rule.registered && rule.kind != RuleKind::match && rule.has_missing_patterns && rule.patterns.empty())
      return;
    out.push_back(id);
  }

  void compile_patterns(std::uint32_t instance, ListRef patterns, const Repository& repository,
                        CompiledRule& into) {
    std::vector<int> ids;
    for (std::uint32_t raw_index : dump_.list(patterns)) {
      const RawRule raw = dump_.rule(raw_index);
      add_pattern(raw.include ? compile_include(*raw.include, repository)
                              : compile_rule(instance, raw_index, repository),
                  ids);
    }
    into.has_missing_patterns = ids.size() != patterns.count;
    into.patterns = std::move(ids);
  }

  std::vector<CaptureRule> compile_captures(std::uint32_t instance, ListRef captures, const Repository& repository) {
    std::vector<CaptureRule> out(captures.count);
    const auto slots = dump_.list(captures);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (slots[i] == kNoIndex)
        continue;
      const RawRule raw = dump_.rule(slots[i]);
      CaptureRule& capture = out[i];
      capture.present = true;
      capture.name = scope_template(raw.name);
      capture.content_name = scope_template(raw.content_name);
      if (raw.has_patterns)
        capture.retokenize_rule = compile_rule(instance, slots[i], repository);
    }
    return out;
  }

  int compile_rule(std::uint32_t instance, std::uint32_t raw_index, const Repository& repository) {
    const std::uint64_t key = (std::uint64_t{instance} << 32) | raw_index;
    if (auto it = ids_.find(key); it != ids_.end())
      return it->second;
    if (++depth_ > kMaxIncludeDepth)
      throw std::runtime_error("grammar rules nest too deeply");
    const int id = static_cast<int>(out_.rules_.size());
    ids_.emplace(key, id);
    out_.rules_.push_back(std::make_unique<CompiledRule>());
    CompiledRule& rule = *out_.rules_.back();
    const RawRule raw = dump_.rule(raw_index);
    rule.name = scope_template(raw.name);
    rule.content_name = scope_template(raw.content_name);
    if (raw.match) {
      rule.kind = RuleKind::match;
      rule.head = RegexSource(*raw.match, id);
      rule.captures = compile_captures(instance, raw.captures, repository);
    } else if (!raw.begin) {
      rule.kind = RuleKind::include_only;
      const Repository nested{instance, raw.repository, &repository};
      const Repository& scope = raw.repository.count ? nested : repository;
      if (raw.has_patterns) {
        compile_patterns(instance, raw.patterns, scope, rule);
      } else if (raw.include) {
        std::vector<int> ids;
        add_pattern(compile_include(*raw.include, scope), ids);
        rule.has_missing_patterns = ids.empty();
        rule.patterns = std::move(ids);
      }
    } else {
      rule.kind = raw.while_ ? RuleKind::begin_while : RuleKind::begin_end;
      rule.head = RegexSource(*raw.begin, id);
      rule.captures = compile_captures(instance, raw.begin_captures, repository);
      if (raw.while_) {
        rule.tail = RegexSource(*raw.while_, kWhileRuleId);
        rule.tail_captures = compile_captures(instance, raw.while_captures, repository);
      } else {
        rule.tail = RegexSource(raw.end ? *raw.end : kNeverMatches, kEndRuleId);
        rule.tail_captures = compile_captures(instance, raw.end_captures, repository);
        rule.apply_end_pattern_last = raw.apply_end_pattern_last;
      }
      compile_patterns(instance, raw.patterns, repository, rule);
    }
    rule.registered = true;
    --depth_;
    return id;
  }

  CompiledGrammar& out_;
  const GrammarDump& dump_;
  const ScopeIndex& by_scope_;
  std::vector<Instance> instances_;
  std::unordered_map<std::string_view, std::uint32_t> external_;
  std::unordered_map<std::uint64_t, int> ids_;
  int depth_ = 0;
};

std::uint64_t next_scanner_serial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

CompiledGrammar::CompiledGrammar(const GrammarDump& dump, const ScopeIndex& grammars_by_scope,
                                 std::uint32_t root_grammar, RegexCache& regexes)
    : regexes_(regexes) {
  rules_.push_back(std::make_unique<CompiledRule>());  // ids start at 1
  RuleGraphBuilder(*this, dump, grammars_by_scope).build(root_grammar);
}

CompiledGrammar::~CompiledGrammar() = default;

namespace {

// Include-only rules contribute their patterns in place, recursively.
void collect_patterns(const CompiledGrammar& grammar, const std::vector<int>& patterns,
                      std::vector<const RegexSource*>& out, int depth) {
  if (depth > kMaxIncludeDepth)
    throw std::runtime_error("grammar includes form a cycle");
  for (int id : patterns) {
    const CompiledRule& rule = grammar.rule(id);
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
    scanner.regexes.push_back(
        per_state ? nullptr : &regexes_.get(anchored ? source.with_anchors(allow_a, allow_g) : source.source));
    scanner.rule_ids.push_back(source.rule_id);
  }
  scanner_store_.push_back(std::move(scanner));
  return scanner_store_.back();
}

const Scanner& CompiledGrammar::scanner(int rule_id, bool allow_a, bool allow_g) const {
  const CompiledRule& rule = this->rule(rule_id);
  auto& slot = rule.scanners[variant(allow_a, allow_g)];
  if (const Scanner* ready = slot.load(std::memory_order_acquire))
    return *ready;
  const PreparationTimer timer;
  std::lock_guard lock(scanner_mutex_);
  if (const Scanner* ready = slot.load(std::memory_order_relaxed))
    return *ready;
  const Scanner& built = build_scanner(rule, false, allow_a, allow_g);
  slot.store(&built, std::memory_order_release);
  return built;
}

const Scanner& CompiledGrammar::while_scanner(int rule_id, bool allow_a, bool allow_g) const {
  const CompiledRule& rule = this->rule(rule_id);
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
