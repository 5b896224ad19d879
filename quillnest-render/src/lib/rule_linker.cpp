/*
 * Turns the raw rules of a grammar dump into CompiledRule entries that refer to each other by
 * integer id. link_root has to run first: it creates instance 0, the root grammar, and compiles
 * from its root rule, with compile_rule and compile_body calling each other through patterns,
 * captures and includes. A rule reached in an instance that is not linked yet only gets an id and
 * an entry in waiting_; link_grammar_of compiles such bodies later. The *_dropped methods predict
 * from the raw dump whether such a waiting rule would end up without patterns.
 */
#include "rule_linker.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quillnest::render {
namespace {

// Finds "$1" or "${1" anywhere in the text: "entity.$1" gives true, "entity.$x" false. The loop
// stops one short of the end, so a trailing '$' never reads past the text.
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

// The instance fills the high 32 bits and the raw index the low ones, so instance 1 with rule 5
// gives 0x100000005 and no two pairs share a key.
std::uint64_t rule_key(std::uint32_t instance, std::uint32_t raw_index) {
  return (std::uint64_t{instance} << 32) | raw_index;
}

// A linked rule that only includes patterns that are all missing.
bool drops(const CompiledRule& rule) {
  return rule.kind != RuleKind::match && rule.has_missing_patterns && rule.patterns.empty();
}

}  // namespace

RuleLinker::RuleLinker(const GrammarDump& dump, const ScopeIndex& by_scope, ChunkedTable<CompiledRule>& rules)
    : dump_(dump), by_scope_(by_scope), rules_(rules) {}

int RuleLinker::link_root(std::uint32_t root_grammar, std::string_view& root_scope,
                          std::vector<Injection>& injections) {
  rules_[rules_.add()].registered = true;  // ids start at 1
  const RawGrammar grammar = dump_.grammar(root_grammar);
  // Instance 0 is its own base, so $self and $base lead to the same rule here. It has to exist
  // before top_repository(0) indexes instances_.
  instances_.push_back({root_grammar, 0, grammar.self_rule, true, {}});
  const Repository top = top_repository(0);
  root_scope = grammar.scope_name;
  const int root = compile_rule(0, grammar.self_rule, top);
  for (std::uint32_t i = 0; i < grammar.injections.count; ++i) {
    const std::string_view selector = dump_.pair_name(grammar.injections, i);
    // The injected rule is compiled once in the root's instance; every alternative of its selector
    // then shares that id.
    const int rule = compile_rule(0, dump_.pair_rule(grammar.injections, i), top);
    for (auto& alternative : ScopeSelector::parse(selector))
      injections.push_back({std::move(alternative), rule});
  }
  // Priority -1 comes before 0 and 1, and the stable sort keeps injections of equal priority in
  // dump order.
  std::stable_sort(injections.begin(), injections.end(),
                   [](const Injection& a, const Injection& b) { return a.selector.priority < b.selector.priority; });
  return root;
}

void RuleLinker::link_grammar_of(int id) {
  const auto found = waiting_.find(id);
  if (found == waiting_.end())
    return;
  // The index is kept rather than a reference, because compiling can append to instances_ and move
  // its elements.
  const std::uint32_t instance = found->second.instance;
  // Set before any body is compiled, so that compile_rule compiles further rules of this instance
  // at once instead of queueing them again.
  instances_[instance].linked = true;
  // An exception leaving compile_body skips its decrement, so the count starts afresh here.
  depth_ = 0;
  const Repository top = top_repository(instance);
  // Other grammars reach it only through includes by scope name, which link
  // in its own repository; a rule reached again while its grammar links is
  // linked there and then, as it would have been with everything at once.
  for (int rule : std::exchange(instances_[instance].waiting, {})) {
    // Taking the rule out of waiting_ first lets a cycle back to it find just the id. An empty
    // node means an earlier body in this loop already reached the rule and compiled it.
    const auto node = waiting_.extract(rule);
    if (!node.empty())
      compile_body(instance, node.mapped().rule, rule, top);
  }
}

RuleLinker::Repository RuleLinker::top_repository(std::uint32_t instance) const {
  return {instance, dump_.grammar(instances_[instance].grammar).repository, nullptr};
}

// $self is the root rule of the repository's own instance, $base that of the instance recorded as
// its base. Other names are searched from the innermost repository outwards, so a nested entry
// hides an outer one of the same name.
std::optional<RuleLinker::RuleRef> RuleLinker::lookup(const Repository& repository, std::string_view name) const {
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

// Gives each scope name one instance, whichever grammar includes it first; later includers share
// it and the base it took from the first. external_ stores the view itself, so the scope text has
// to outlive the linker.
std::optional<std::uint32_t> RuleLinker::external_instance(std::string_view scope, std::uint32_t from_instance) {
  if (auto it = external_.find(scope); it != external_.end())
    return it->second;
  const auto grammar = by_scope_.find(scope);
  if (grammar == by_scope_.end())
    return std::nullopt;
  // This reference points into instances_ and is dead once push_back reallocates. The new element
  // is built from it before that happens.
  const Instance& from = instances_[from_instance];
  const auto index = static_cast<std::uint32_t>(instances_.size());
  instances_.push_back({grammar->second, from.base_instance, from.base_rule,
                        dump_.grammar(grammar->second).linked_with_includer, {}});
  external_.emplace(scope, index);
  return index;
}

// Handles "$self", "$base", "#name", "scope" and "scope#name". For "text.html#tag" the '#' is at
// 9, so the scope is "text.html" and the name "tag"; without a '#', substr takes the whole text as
// the scope. A local include keeps the caller's repository, so nested names stay visible, while
// one by scope name starts from the other grammar's top repository.
std::optional<RuleLinker::Target> RuleLinker::resolve_include(std::string_view include,
                                                              const Repository& repository) {
  const std::size_t sharp = include.find('#');
  if (include == "$base" || include == "$self" || sharp == 0) {
    const auto target = lookup(repository, sharp == 0 ? include.substr(1) : include);
    if (!target)
      return std::nullopt;
    return Target{*target, repository};
  }
  const auto instance = external_instance(include.substr(0, sharp), repository.instance);
  if (!instance)
    return std::nullopt;
  const Repository external = top_repository(*instance);
  if (sharp == std::string_view::npos)
    return Target{{*instance, dump_.grammar(instances_[*instance].grammar).self_rule}, external};
  const auto target = lookup(external, include.substr(sharp + 1));
  if (!target)
    return std::nullopt;
  return Target{*target, external};
}

// Returns -1 for an include that leads nowhere, which add_pattern then leaves out.
int RuleLinker::compile_include(std::string_view include, const Repository& repository) {
  const auto target = resolve_include(include, repository);
  if (!target)
    return -1;
  return compile_rule(target->rule.instance, target->rule.rule, target->repository);
}

void RuleLinker::add_pattern(int id, std::vector<int>& out) {
  if (id == -1 || is_dropped(id))
    return;
  out.push_back(id);
}

void RuleLinker::compile_patterns(std::uint32_t instance, ListRef patterns, const Repository& repository,
                                  CompiledRule& into) {
  std::vector<int> ids;
  for (std::uint32_t raw_index : dump_.list(patterns)) {
    const RawRule raw = dump_.rule(raw_index);
    add_pattern(raw.include ? compile_include(*raw.include, repository) : compile_rule(instance, raw_index, repository),
                ids);
  }
  // add_pattern skips missing and dropped rules, so a shorter result reveals them: 3 raw patterns
  // with 1 unresolved give 2 ids and set the flag. drops() needs this to tell a list that lost
  // everything from one that was empty to begin with.
  into.has_missing_patterns = ids.size() != patterns.count;
  into.patterns = std::move(ids);
}

std::vector<CaptureRule> RuleLinker::compile_captures(std::uint32_t instance, ListRef captures,
                                                      const Repository& repository) {
  // The position in the list is kept: a slot holding kNoIndex stays a default entry, so later
  // captures do not shift down.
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

int RuleLinker::compile_rule(std::uint32_t instance, std::uint32_t raw_index, const Repository& repository) {
  const std::uint64_t key = rule_key(instance, raw_index);
  if (auto it = ids_.find(key); it != ids_.end()) {
    // The rule may have received its id while its instance was still unlinked. erase returns 1
    // just for the call that takes it out of waiting_, so its body is compiled once.
    if (instances_[instance].linked && waiting_.erase(it->second))
      compile_body(instance, raw_index, it->second, repository);
    return it->second;
  }
  const int id = static_cast<int>(rules_.add());
  // The id is recorded before the body is compiled; a rule that includes itself finds it above and
  // returns instead of recursing forever.
  ids_.emplace(key, id);
  if (instances_[instance].linked) {
    compile_body(instance, raw_index, id, repository);
  } else {
    waiting_.emplace(id, Waiting{instance, raw_index});
    instances_[instance].waiting.push_back(id);
  }
  return id;
}

void RuleLinker::compile_body(std::uint32_t instance, std::uint32_t raw_index, int id, const Repository& repository) {
  if (++depth_ > kMaxIncludeDepth)
    throw std::runtime_error("grammar rules nest too deeply");
  // This reference is held while nested calls add further rules, so entries of the table must keep
  // their address as it grows.
  CompiledRule& rule = rules_[static_cast<std::size_t>(id)];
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
    // The rule's own repository, if it has entries, is searched before the caller's. nested points
    // at the caller's repository on the stack, so it is valid only during this call and those
    // below it.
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
      // Without an end pattern the tail is still set, from kNeverMatches, so every begin/end rule
      // has one.
      rule.tail = RegexSource(raw.end ? *raw.end : kNeverMatches, kEndRuleId);
      rule.tail_captures = compile_captures(instance, raw.end_captures, repository);
      rule.apply_end_pattern_last = raw.apply_end_pattern_last;
    }
    compile_patterns(instance, raw.patterns, repository, rule);
  }
  // Stored last and with release order, so a thread that reads true with acquire order also sees
  // the fields written above.
  rule.registered.store(true, std::memory_order_release);
  --depth_;
}

// A rule is in one of three states: registered and judged by its compiled patterns, waiting and
// judged from the dump, or in the middle of compile_body. The relaxed load is enough because calls
// to the linker are serialised.
bool RuleLinker::is_dropped(int id) {
  const CompiledRule& rule = rules_[static_cast<std::size_t>(id)];
  if (rule.registered.load(std::memory_order_relaxed))
    return drops(rule);
  const auto found = waiting_.find(id);
  if (found == waiting_.end())
    return false;  // still being linked further up: kept, which ends the cycle
  std::vector<std::uint64_t> path;
  const Waiting waiting = found->second;
  return dropped_in_dump(waiting.instance, waiting.rule, top_repository(waiting.instance), path);
}

bool RuleLinker::dropped_in_dump(std::uint32_t instance, std::uint32_t raw_index, const Repository& repository,
                                 std::vector<std::uint64_t>& path) {
  const std::uint64_t key = rule_key(instance, raw_index);
  // A rule that has an id and is not waiting is answered by is_dropped without coming back here,
  // so the two methods cannot call each other endlessly.
  if (auto it = ids_.find(key); it != ids_.end() && !waiting_.contains(it->second))
    return is_dropped(it->second);
  // A rule met again on its own path counts as kept, just as is_dropped keeps one that is still
  // being linked. Very deep paths end the same way instead of throwing.
  if (path.size() > static_cast<std::size_t>(kMaxIncludeDepth) || std::find(path.begin(), path.end(), key) != path.end())
    return false;
  path.push_back(key);
  const RawRule raw = dump_.rule(raw_index);
  bool dropped = false;
  // Picks the repository and pattern source as compile_body does, and must change along with it. A
  // match rule falls through both branches and is never dropped.
  if (!raw.match && !raw.begin) {
    const Repository nested{instance, raw.repository, &repository};
    const Repository& scope = raw.repository.count ? nested : repository;
    if (raw.has_patterns)
      dropped = all_dropped(instance, raw.patterns, scope, path);
    else if (raw.include)
      dropped = include_dropped(*raw.include, scope, path);
  } else if (raw.begin) {
    dropped = all_dropped(instance, raw.patterns, repository, path);
  }
  path.pop_back();
  return dropped;
}

bool RuleLinker::all_dropped(std::uint32_t instance, ListRef patterns, const Repository& repository,
                             std::vector<std::uint64_t>& path) {
  // An empty list has lost nothing: compile_patterns would compare 0 with 0 and leave
  // has_missing_patterns false.
  if (patterns.count == 0)
    return false;
  for (std::uint32_t raw_index : dump_.list(patterns)) {
    const RawRule raw = dump_.rule(raw_index);
    const bool dropped =
        raw.include ? include_dropped(*raw.include, repository, path) : dropped_in_dump(instance, raw_index, repository, path);
    if (!dropped)
      return false;
  }
  return true;
}

bool RuleLinker::include_dropped(std::string_view include, const Repository& repository,
                                 std::vector<std::uint64_t>& path) {
  // Resolving may add an instance for a grammar not seen before, but it assigns no rule ids and
  // compiles nothing.
  const auto target = resolve_include(include, repository);
  return !target || dropped_in_dump(target->rule.instance, target->rule.rule, target->repository, path);
}

}  // namespace quillnest::render
