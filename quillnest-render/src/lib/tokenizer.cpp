/*
 * Splits a line into tokens by running a grammar's patterns over it, with a stack of rule frames
 * as the state carried to the next line. tokenize_line first frees old line state, then LineRun
 * checks the begin/while rules that are still open and repeatedly takes the leftmost match,
 * pushing or popping frames and appending tokens as it goes. Frames are never changed once placed:
 * an altered copy replaces them, so nodes can be shared through plain pointers. Frames, scope
 * nodes and filled-in strings live in the arena's deques, whose elements keep their address as
 * more are appended. When the arena is trimmed, the state stack is copied out and the old arena is
 * kept for one more release.
 */
#include "tokenizer.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace quillnest::render {

// One entry of the state stack. Positions are only meaningful on the line
// where the frame was made; on later lines they read as -1.
struct Tokenizer::Frame {
  // Links run from the innermost frame outwards; the root frame has none.
  const Frame* parent = nullptr;
  int rule_id = 0;
  int enter_pos = -1;
  int anchor_pos = -1;
  std::uint64_t line = 0;
  // Set when the begin match reached the end of its line, so that the next line starts with its
  // anchor at 0 instead of none.
  bool begin_captured_eol = false;
  // Points to a string in the arena, so trimming the arena has to copy the string and redirect
  // this pointer.
  const std::string* end_rule = nullptr;  // end/while pattern with back-references filled in
  const ScopeList* name_scopes = nullptr;
  const ScopeList* content_scopes = nullptr;
  const Frame* nearest_while = nullptr;  // this frame or the closest begin/while ancestor
};

namespace {

// Pattern sets keep results per text on their thread; ids never repeat there.
std::uint64_t new_text_id() {
  // Shared by the tokenizers of a thread because the pattern sets in find are shared too; a
  // counter in each tokenizer would give two texts the same id.
  thread_local std::uint64_t last = 0;
  return ++last;
}

}  // namespace

struct Tokenizer::LineText {
  std::string_view text;
  // A fresh id is drawn for each object, so a stretch cut out of a line never meets search results
  // kept for the whole line.
  std::uint64_t id = new_text_id();
  int length() const { return static_cast<int>(text.size()); }
};

// rule_id can also be kEndRuleId or kWhileRuleId, which stand for the tail pattern of the current
// frame and not for a rule to push.
struct Tokenizer::Match {
  int rule_id = 0;
  MatchGroups groups;
  bool priority = false;  // an "L:" injection that wins ties
};

// A capture whose end has not been passed yet, so captures inside it can build on its scopes.
struct Tokenizer::OpenCapture {
  const ScopeList* scopes;
  int end;
};

// Counts objects, not bytes; the release threshold is in the same unit.
std::size_t Tokenizer::Arena::size() const { return scopes.size() + frames.size() + strings.size(); }

namespace {

// Line state is dropped once the arena holds this many objects, or twice
// what the state stack kept the last time, whichever is more.
constexpr std::size_t kReleaseLineStateAt = 4096;
// Scanners filled in from the text are forgotten past this many.
constexpr std::size_t kMaxResolvedScanners = 256;

// Two bits, read back in resolved_scanner: allow_a alone gives 2, allow_g alone gives 1, both give
// 3.
constexpr std::size_t variant_of(bool allow_a, bool allow_g) { return (allow_a ? 2 : 0) + (allow_g ? 1 : 0); }

// Back-reference values are matched literally.
std::string escape_for_regex(std::string_view text) {
  // For example "a.b" becomes "a\.b", so the dot no longer matches any character.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '-': case '\\': case '{': case '}': case '*': case '+': case '?': case '|': case '^': case '$':
      case '.': case ',': case '[': case ']': case '(': case ')': case '#':
      case ' ': case '\t': case '\n': case '\r': case '\f': case '\v':
        out += '\\';
        break;
      default:
        break;
    }
    out += c;
  }
  return out;
}

// Fills a begin match's groups into the tail pattern: with group 1 holding "EOT", "^\1$" becomes
// "^EOT$". A group that does not exist or took no part in the match adds nothing.
std::string resolve_back_references(const std::string& source, std::string_view text, const MatchGroups& groups) {
  std::string out;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] >= '0' && source[i + 1] <= '9') {
      std::size_t j = i + 1;
      std::size_t index = 0;
      // Digits are read greedily, so "\12" means group 12, and the bound on index stops a long run
      // of digits from overflowing.
      while (j < source.size() && source[j] >= '0' && source[j] <= '9' && index < 1000)
        index = index * 10 + static_cast<std::size_t>(source[j++] - '0');
      if (index < groups.size() && groups.start(index) >= 0)
        out += escape_for_regex(text.substr(static_cast<std::size_t>(groups.start(index)),
                                            static_cast<std::size_t>(groups.end(index) - groups.start(index))));
      // The loop's own increment then lands on the first character after the digits.
      i = j - 1;
      continue;
    }
    out += source[i];
  }
  return out;
}

// The index must be below groups.size(), which both callers check first. Leading dots are dropped,
// so a value ".x" put into "name.$1" gives "name.x" and not an empty element between two dots.
std::string captured(std::string_view text, const MatchGroups& groups, std::size_t index) {
  if (groups.start(index) < 0)
    return {};
  std::string_view value = text.substr(static_cast<std::size_t>(groups.start(index)),
                                       static_cast<std::size_t>(groups.end(index) - groups.start(index)));
  while (value.starts_with('.'))
    value.remove_prefix(1);
  return std::string(value);
}

// "$1" and "${1:/downcase}" / "${1:/upcase}" in a scope name; an unknown
// capture number stays as written.
std::string substitute_captures(std::string_view name, std::string_view text, const MatchGroups& groups) {
  std::string out;
  std::size_t i = 0;
  // Reads at most six digits, which keeps index from overflowing, and returns where they stop; a
  // result equal to the starting position means there were none.
  auto digits_at = [&](std::size_t at, std::size_t& index) {
    std::size_t end = at;
    index = 0;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9' && end - at < 6)
      index = index * 10 + static_cast<std::size_t>(name[end++] - '0');
    return end;
  };
  while (i < name.size()) {
    // A "$" that ends the name has nothing to refer to and is copied like any other character.
    if (name[i] != '$' || i + 1 >= name.size()) {
      out += name[i++];
      continue;
    }
    std::size_t index = 0;
    if (name[i + 1] >= '0' && name[i + 1] <= '9') {
      const std::size_t end = digits_at(i + 1, index);
      if (index < groups.size())
        out += captured(text, groups, index);
      else
        out += name.substr(i, end - i);
      i = end;
      continue;
    }
    if (name[i + 1] == '{') {
      const std::size_t end = digits_at(i + 2, index);
      // Only these two commands directly after the digits count. For "${1:/downcase}" at 0 the
      // digits end at 3 and the command is 11 long, so scanning resumes at 14. A plain "${1}"
      // matches neither and is copied as written.
      for (std::string_view command : {std::string_view(":/downcase}"), std::string_view(":/upcase}")}) {
        if (end > i + 2 && name.substr(end).starts_with(command)) {
          const std::size_t after = end + command.size();
          if (index >= groups.size()) {
            out += name.substr(i, after - i);
          } else {
            std::string value = captured(text, groups, index);
            // The character at index 2 is the first letter of the command, "d" or "u". Only ASCII
            // letters change case; other bytes pass through.
            const bool lower = command[2] == 'd';
            for (char& c : value)
              if (lower ? (c >= 'A' && c <= 'Z') : (c >= 'a' && c <= 'z'))
                c = static_cast<char>(lower ? c + 32 : c - 32);
            out += value;
          }
          i = after;
          // Leaves both loops at once and skips the plain copy below, which would otherwise add
          // one more character.
          goto next;
        }
      }
    }
    out += name[i++];
  next:;
  }
  return out;
}

}  // namespace

// The grammar is held by reference and must outlive the tokenizer.
Tokenizer::Tokenizer(const CompiledGrammar& grammar, const SearchLimits& limits)
    : grammar_(grammar), search_(limits), release_at_(kReleaseLineStateAt) {}

// Defined here because the containers of frames and open captures need the complete types, which
// the header only declares.
Tokenizer::~Tokenizer() = default;

// Only the stack pointer is dropped: the arena stays, so scopes already handed out remain valid,
// and the next line builds a new root frame.
void Tokenizer::reset() { stack_ = nullptr; }

// Made on first use and then kept; trimming the arena replaces the node, so ask again instead of
// storing the pointer for long.
const ScopeList* Tokenizer::root_scopes() {
  if (!root_scopes_)
    root_scopes_ = push_scopes(nullptr, grammar_.root_scope(), false);
  return root_scopes_;
}

// Adds one node per space-separated scope: "a.b c.d" on a base of depth 1 makes nodes of depth 2
// and 3 and returns the last. An empty path still adds one node with an empty name.
const ScopeList* Tokenizer::push_scopes(const ScopeList* base, std::string_view scope_path, bool owned) {
  std::size_t start = 0;
  while (true) {
    const std::size_t space = scope_path.find(' ', start);
    const std::string_view scope = scope_path.substr(start, space == std::string_view::npos ? space : space - start);
    base = &arena_.scopes.emplace_back(ScopeList{base, scope, base ? base->depth + 1 : 1, owned});
    if (space == std::string_view::npos)
      return base;
    start = space + 1;
  }
}

// The name must have text, which push_name checks. A fixed name is returned as a view of the
// template's text; one with captures is built in the arena, and owned tells the trimming code to
// copy it.
std::string_view Tokenizer::expand(const ScopeTemplate& name, const LineText& text, const MatchGroups& groups,
                                   bool& owned) {
  owned = name.refers_to_captures;
  if (!owned)
    return *name.text;
  return arena_.strings.emplace_back(substitute_captures(*name.text, text.text, groups));
}

namespace {

// nearest_while is always worked out anew from the placed parent, so the value in the passed frame
// does not matter, but the parent has to be placed before its child.
template <typename Frame, typename Grammar>
const Frame* place_frame(std::deque<Frame>& frames, const Frame& frame, const Grammar& grammar) {
  Frame& made = frames.emplace_back(frame);
  made.nearest_while = grammar.rule(made.rule_id).kind == RuleKind::begin_while ? &made
                       : made.parent                                            ? made.parent->nearest_while
                                                                                : nullptr;
  return &made;
}

}  // namespace

const Tokenizer::Frame* Tokenizer::new_frame(const Frame& frame) { return place_frame(arena_.frames, frame, grammar_); }

// Drops what the lines made beyond the state stack, now and then.
void Tokenizer::release_line_state() {
  // With 5000 objects of which about 100 are live, the stack is copied and the threshold falls
  // back to 4096. With 3000 live, 6000 is not below 5000, so nothing is copied and the next
  // attempt waits for 10000.
  if (arena_.size() < release_at_)
    return;
  // The state stack's frames and its innermost scopes, which hold about
  // all the others: when they are most of the arena, as after a deeply
  // nested line, copying them would cost much and free little.
  std::size_t live = stack_ ? static_cast<std::size_t>(stack_->content_scopes->depth) : 0;
  for (const Frame* f = stack_; f; f = f->parent)
    ++live;
  if (2 * live < arena_.size()) {
    keep_only_the_state_stack();
    release_at_ = std::max(kReleaseLineStateAt, 2 * arena_.size());
  } else {
    release_at_ = 2 * arena_.size();
  }
  // This shortcut compares addresses, and a later string could be placed where a dropped one was,
  // so it is forgotten on each release.
  last_resolved_ = {};
  if (resolved_scanners_.size() > kMaxResolvedScanners) {
    // The sets go first: they search the regexes and are keyed by the addresses of the scanners
    // cleared after them.
    own_sets_.clear();
    resolved_scanners_.clear();
    own_regexes_.clear();
  }
}

// Copies the state stack, with the scopes and filled-in patterns it refers
// to, into a fresh arena and drops everything else the lines made.
void Tokenizer::keep_only_the_state_stack() {
  Arena kept;
  std::unordered_map<const ScopeList*, const ScopeList*> scopes;
  std::unordered_map<const std::string*, const std::string*> strings;
  std::vector<const ScopeList*> chain;
  // Climbs to the first node already copied, then copies downwards so that each parent is found in
  // the map. Lists with common ancestors still share them afterwards: a list of depth 5 whose
  // outer 3 nodes are done adds only 2.
  auto copy_scopes = [&](const ScopeList* list) -> const ScopeList* {
    chain.clear();
    for (const ScopeList* s = list; s && !scopes.contains(s); s = s->parent)
      chain.push_back(s);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      ScopeList copy = **it;
      copy.parent = copy.parent ? scopes.at(copy.parent) : nullptr;
      // Names that are not owned point outside the arena and need no copy.
      if (copy.owns_name)
        copy.scope = kept.strings.emplace_back(copy.scope);
      scopes.emplace(*it, &kept.scopes.emplace_back(copy));
    }
    return list ? scopes.at(list) : nullptr;
  };
  // Root scopes are copied even without a state stack, as after reset, or the cached pointer would
  // refer to the dropped arena.
  root_scopes_ = copy_scopes(root_scopes_);
  // Collected innermost first and walked in reverse, because place_frame needs the parent's new
  // address.
  std::vector<const Frame*> frames;
  for (const Frame* f = stack_; f; f = f->parent)
    frames.push_back(f);
  const Frame* parent = nullptr;
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    Frame copy = **it;
    copy.parent = parent;
    copy.name_scopes = copy_scopes(copy.name_scopes);
    copy.content_scopes = copy_scopes(copy.content_scopes);
    // Frames that shared one pattern string share the copy as well, so it is stored once.
    if (copy.end_rule) {
      auto [at, inserted] = strings.try_emplace(copy.end_rule, nullptr);
      if (inserted)
        at->second = &kept.strings.emplace_back(*copy.end_rule);
      copy.end_rule = at->second;
    }
    parent = place_frame(kept.frames, copy, grammar_);
  }
  stack_ = parent;
  // The previous line's scopes stay until the next release: the HTML
  // writer still holds them as its open spans.
  previous_arena_ = std::exchange(arena_, std::move(kept));
}

const Scanner& Tokenizer::resolved_scanner(const Scanner& scanner, int rule_id, bool is_while, std::size_t variant,
                                           const std::string& tail_source) {
  // Consecutive searches in one rule ask for the same scanner.
  if (last_resolved_.scanner == &scanner && last_resolved_.variant == variant && last_resolved_.tail == &tail_source)
    return *last_resolved_.resolved;
  // Rule 12 with a while pattern and variant 2 gives "12w2", a line feed and the pattern. Map
  // elements keep their address as the map grows, so other members may point to the scanner stored
  // here.
  std::string key = std::to_string(rule_id) + (is_while ? 'w' : 'p') + std::to_string(variant) + '\n' + tail_source;
  auto [it, inserted] = resolved_scanners_.try_emplace(std::move(key));
  if (inserted) {
    // Only the tail pattern is replaced; the other patterns still point to the shared regexes.
    Scanner copy = scanner;
    const RegexSource source(tail_source, copy.rule_ids[static_cast<std::size_t>(copy.back_reference_slot)]);
    const bool allow_a = variant & 2;
    const bool allow_g = variant & 1;
    // Owned here: filled-in patterns come from the text and would grow a shared cache forever.
    copy.regexes[static_cast<std::size_t>(copy.back_reference_slot)] =
        &own_regexes_.emplace_back(source.has_anchor ? source.with_anchors(allow_a, allow_g) : source.source);
    // Serial 0 sends find to this tokenizer's own sets; the copied serial would select the shared
    // set, whose tail pattern is not filled in.
    copy.serial = 0;
    it->second = std::move(copy);
  }
  last_resolved_ = {&scanner, variant, &tail_source, &it->second};
  return it->second;
}

// The leftmost match of the scanner's patterns, the earlier pattern winning a tie.
bool Tokenizer::find(const Scanner& scanner, const LineText& text, int from, Match& out) {
  // A set holds its own match regions, so each thread keeps its own sets;
  // they outlive this tokenizer, sparing every block the cost of making them.
  // Scanners with filled-in back-references are this tokenizer's alone.
  // Serials count up from 1, so they index the thread's sets directly.
  thread_local std::vector<std::unique_ptr<RegexSet>> shared_sets;
  // A scanner with serial 7 needs index 7, so the vector grows to 8 entries; slots not yet used
  // stay null.
  if (scanner.serial && scanner.serial >= shared_sets.size())
    shared_sets.resize(scanner.serial + 1);
  auto& set = scanner.serial ? shared_sets[scanner.serial] : own_sets_[&scanner];
  if (!set) {
    // A shared scanner's set is made once per thread; one filled in from
    // the text is this block's own work.
    std::optional<PreparationTimer> timer;
    if (scanner.serial)
      timer.emplace();
    set = std::make_unique<RegexSet>(scanner.regexes);
  }
  const int index = set->search(search_, text.text, text.id, from, out.groups);
  if (index < 0)
    return false;
  // The index is the position of the pattern in the set, and rule_ids runs parallel to the
  // patterns.
  out.rule_id = scanner.rule_ids[static_cast<std::size_t>(index)];
  // Match objects are reused and swapped, so a flag left from an earlier injection has to be
  // cleared.
  out.priority = false;
  return true;
}

// The scan of one line (or of one captured stretch of it).
class Tokenizer::LineRun {
 public:
  LineRun(Tokenizer& owner, const LineText& text, std::vector<Token>& tokens, int& last_end)
      : t_(owner), text_(text), tokens_(tokens), last_end_(last_end) {}

  // Returns the stack to carry on with. check_while is true only for a whole line, since a
  // captured stretch starts in the middle of one.
  const Frame* run(bool is_first_line, int line_pos, const Frame* stack, bool check_while) {
    int anchor = -1;
    if (check_while)
      stack = check_while_conditions(is_first_line, line_pos, stack, anchor);
    const int length = text_.length();
    // Each step advances, or pushes or pops without advancing; cap the latter.
    long budget = 8L * length + 1024;
    while (true) {
      if (--budget < 0)
        throw SearchBoundHit{};
      if (!match_rule_or_injections(is_first_line, line_pos, stack, anchor, match_)) {
        produce(stack, length);
        return stack;
      }
      const MatchGroups& groups = match_.groups;
      const int start = groups.start(0);
      const int end = groups.end(0);
      // Measured from the scan position, not from the start of the match: an empty match further
      // along still counts as advancing.
      const bool advanced = end > line_pos;
      if (match_.rule_id == kEndRuleId) {
        const CompiledRule& popped_rule = t_.grammar_.rule(stack->rule_id);
        produce(stack, start);
        // The end match itself belongs to the rule's name but not to its content name, so the
        // content scopes are set back before its captures are handled.
        stack = with_content_scopes(stack, stack->name_scopes);
        handle_captures(is_first_line, stack, popped_rule.tail_captures, groups);
        produce(stack, end);
        const Frame* popped = stack;
        stack = stack->parent;
        // Restores the anchor that held before the rule was pushed, or -1 if that was on an
        // earlier line.
        anchor = anchor_pos(*popped);
        if (!advanced && enter_pos(*popped) == line_pos) {
          // The grammar pushed and popped without advancing: stay in the rule.
          stack = popped;
          produce(stack, length);
          return stack;
        }
      } else {
        const CompiledRule& rule = t_.grammar_.rule(match_.rule_id);
        produce(stack, start);
        const Frame* before_push = stack;
        const ScopeList* name_scopes = push_name(stack->content_scopes, rule.name, groups);
        Frame pushed;
        pushed.parent = stack;
        pushed.rule_id = match_.rule_id;
        // Stores the scan position, not the match start, because the checks against endless loops
        // compare it with line_pos.
        pushed.enter_pos = line_pos;
        pushed.anchor_pos = anchor;
        pushed.line = t_.line_number_;
        pushed.begin_captured_eol = end == length;
        pushed.name_scopes = name_scopes;
        pushed.content_scopes = name_scopes;
        stack = t_.new_frame(pushed);
        if (rule.kind == RuleKind::begin_end || rule.kind == RuleKind::begin_while) {
          handle_captures(is_first_line, stack, rule.captures, groups);
          produce(stack, end);
          anchor = end;
          // Added only after the begin match has its tokens, so the content name covers just what
          // follows it.
          stack = with_content_scopes(stack, push_name(name_scopes, rule.content_name, groups));
          // Must happen now: the next search overwrites the groups that the back-references read.
          if (rule.tail.has_back_references)
            stack = with_end_rule(stack, resolve_back_references(rule.tail.source, text_.text, groups));
          if (!advanced && has_same_rule_as(before_push, *stack)) {
            // The grammar pushed the same rule again without advancing.
            stack = stack->parent;
            produce(stack, length);
            return stack;
          }
        } else {
          handle_captures(is_first_line, stack, rule.captures, groups);
          produce(stack, end);
          stack = stack->parent;
          if (!advanced) {
            // Neither advancing nor pushing: leave the rule to get unstuck.
            if (stack->parent)
              stack = stack->parent;
            produce(stack, length);
            return stack;
          }
        }
      }
      // Past the first bytes of a block, patterns anchored to its start may no longer match.
      if (end > line_pos) {
        line_pos = end;
        is_first_line = false;
      }
    }
  }

 private:
  int enter_pos(const Frame& frame) const { return frame.line == t_.line_number_ ? frame.enter_pos : -1; }
  int anchor_pos(const Frame& frame) const { return frame.line == t_.line_number_ ? frame.anchor_pos : -1; }

  // Walks only frames entered at the same position of this line, which catches longer cycles too:
  // rule 5 pushing 9 pushing 5 again, all at position 3.
  bool has_same_rule_as(const Frame* from, const Frame& other) const {
    for (const Frame* f = from; f && enter_pos(*f) == enter_pos(other); f = f->parent)
      if (f->rule_id == other.rule_id)
        return true;
    return false;
  }

  // The copy keeps the entry position, anchor and line, which the loop checks still need.
  const Frame* with_content_scopes(const Frame* frame, const ScopeList* scopes) {
    if (frame->content_scopes == scopes)
      return frame;
    Frame copy = *frame;
    copy.content_scopes = scopes;
    return t_.new_frame(copy);
  }

  const Frame* with_end_rule(const Frame* frame, std::string end_rule) {
    if (frame->end_rule && *frame->end_rule == end_rule)
      return frame;
    Frame copy = *frame;
    copy.end_rule = &t_.arena_.strings.emplace_back(std::move(end_rule));
    return t_.new_frame(copy);
  }

  const ScopeList* push_name(const ScopeList* base, const ScopeTemplate& name, const MatchGroups& groups) {
    if (!name.text)
      return base;
    bool owned = false;
    const std::string_view expanded = t_.expand(name, text_, groups, owned);
    return t_.push_scopes(base, expanded, owned);
  }

  void produce(const Frame* stack, int end) { produce_scopes(stack->content_scopes, end); }

  // Ends strictly rise, so callers may ask for a stretch already covered: after a token ending at
  // 5, a request for 5 adds nothing and one for 9 covers 5 to 9.
  void produce_scopes(const ScopeList* scopes, int end) {
    if (last_end_ >= end)
      return;
    tokens_.push_back({end, scopes});
    last_end_ = end;
  }

  const Scanner& scanner_for(const Frame* frame, bool is_while, bool allow_a, bool allow_g) {
    const Scanner& scanner = is_while ? t_.grammar_.while_scanner(frame->rule_id, allow_a, allow_g)
                                      : t_.grammar_.scanner(frame->rule_id, allow_a, allow_g);
    if (scanner.back_reference_slot < 0)
      return scanner;
    // A frame that was never given a filled-in pattern, such as one made for a captured stretch,
    // uses the source as written.
    const std::string& tail = frame->end_rule ? *frame->end_rule : t_.grammar_.rule(frame->rule_id).tail.source;
    return t_.resolved_scanner(scanner, frame->rule_id, is_while, variant_of(allow_a, allow_g), tail);
  }

  // With the rule matching at 6, an injection at 4 wins; one at 6 wins only with priority.
  // Swapping instead of copying keeps the group buffers of both matches.
  bool match_rule_or_injections(bool is_first_line, int line_pos, const Frame* stack, int anchor, Match& out) {
    const bool allow_g = line_pos == anchor;
    const bool found = t_.find(scanner_for(stack, false, is_first_line, allow_g), text_, line_pos, out);
    const auto& injections = t_.grammar_.injections();
    if (injections.empty())
      return found;
    if (!match_injections(is_first_line, line_pos, stack, allow_g, injected_))
      return found;
    if (!found) {
      std::swap(out, injected_);
      return true;
    }
    const int rule_start = out.groups.start(0);
    const int injection_start = injected_.groups.start(0);
    if (injection_start < rule_start || (injected_.priority && injection_start == rule_start))
      std::swap(out, injected_);
    return true;
  }

  bool match_injections(bool is_first_line, int line_pos, const Frame* stack, bool allow_g, Match& out) {
    std::vector<std::string_view>& scopes = t_.scope_path_;
    // The list links inwards to outwards, but selectors take scopes outermost first, so each is
    // written at its depth minus one.
    scopes.assign(static_cast<std::size_t>(stack->content_scopes->depth), {});
    for (const ScopeList* s = stack->content_scopes; s; s = s->parent)
      scopes[static_cast<std::size_t>(s->depth - 1)] = s->scope;
    int best_start = std::numeric_limits<int>::max();
    bool found = false;
    for (const Injection& injection : t_.grammar_.injections()) {
      if (!injection.selector.matches(scopes))
        continue;
      const Scanner& scanner = t_.grammar_.scanner(injection.rule_id, is_first_line, allow_g);
      if (!t_.find(scanner, text_, line_pos, candidate_))
        continue;
      const int start = candidate_.groups.start(0);
      // On equal starts the earlier injection stays, whatever the priority of the later one.
      if (start >= best_start)
        continue;
      best_start = start;
      std::swap(out, candidate_);
      out.priority = injection.selector.priority == -1;
      found = true;
      // No match can start before the scan position, so the remaining injections cannot win.
      if (start == line_pos)
        break;
    }
    return found;
  }

  // Lines inside begin/while rules continue only while each while pattern,
  // outermost first, still matches.
  const Frame* check_while_conditions(bool& is_first_line, int& line_pos, const Frame* stack, int& anchor) {
    anchor = stack->begin_captured_eol ? 0 : -1;
    std::vector<const Frame*>& while_frames = t_.while_frames_;
    while_frames.clear();
    // Jumps between begin/while frames without visiting the others, collecting the innermost
    // first; the loop below runs backwards to start with the outermost.
    for (const Frame* f = stack->nearest_while; f; f = f->parent ? f->parent->nearest_while : nullptr)
      while_frames.push_back(f);
    for (std::size_t w = while_frames.size(); w-- > 0;) {
      const Frame* frame = while_frames[w];
      const Scanner& scanner = scanner_for(frame, true, is_first_line, line_pos == anchor);
      // Closes this rule and everything nested in it. If an outer pattern took 2 bytes and the
      // inner one fails, scanning goes on at 2 in the inner rule's parent.
      if (!t_.find(scanner, text_, line_pos, match_))
        return frame->parent;
      if (match_.rule_id != kWhileRuleId)
        return frame->parent;
      const MatchGroups& groups = match_.groups;
      produce(frame, groups.start(0));
      handle_captures(is_first_line, frame, t_.grammar_.rule(frame->rule_id).tail_captures, groups);
      produce(frame, groups.end(0));
      // Moves the anchor behind the matched prefix, where the next while pattern or the rule scan
      // begins.
      anchor = groups.end(0);
      if (groups.end(0) > line_pos) {
        line_pos = groups.end(0);
        is_first_line = false;
      }
    }
    return stack;
  }

  // Walks the groups in order and nests their scopes. With group 0 over 0 to 8 and group 1 over 4
  // to 7, both named, the tokens end at 4, 7 and 8, the middle one carrying both names.
  void handle_captures(bool is_first_line, const Frame* stack, const std::vector<CaptureRule>& captures,
                       const MatchGroups& groups) {
    if (captures.empty())
      return;
    const std::size_t count = std::min(captures.size(), groups.size());
    // Captures still open, on the tokenizer's stack above what outer calls hold.
    std::vector<OpenCapture>& open = t_.open_captures_;
    // A nested run comes back here with the same vector, so each call touches only the entries
    // above its own base.
    const std::size_t base = open.size();
    const int max_end = groups.end(0);
    for (std::size_t i = 0; i < count; ++i) {
      const CaptureRule& capture = captures[i];
      if (!capture.present)
        continue;
      const int start = groups.start(i);
      const int end = groups.end(i);
      if (start < 0 || end - start == 0)
        continue;
      // A group inside a lookahead can lie beyond the match; that text is still to be scanned.
      if (start > max_end)
        break;
      // Captures that end before this one begins are closed first, innermost first, so their
      // scopes do not spread over it.
      while (open.size() > base && open.back().end <= start) {
        produce_scopes(open.back().scopes, open.back().end);
        open.pop_back();
      }
      if (open.size() > base)
        produce_scopes(open.back().scopes, start);
      else
        produce(stack, start);
      if (capture.retokenize_rule) {
        const ScopeList* name_scopes = push_name(stack->content_scopes, capture.name, groups);
        const ScopeList* content_scopes = push_name(name_scopes, capture.content_name, groups);
        Frame nested;
        nested.parent = stack;
        nested.rule_id = capture.retokenize_rule;
        nested.enter_pos = start;
        nested.anchor_pos = -1;
        nested.line = t_.line_number_;
        nested.name_scopes = name_scopes;
        nested.content_scopes = content_scopes;
        // Cut at the capture's end but not at its start, so positions remain offsets in the line
        // and patterns can look behind.
        const LineText sub{text_.text.substr(0, static_cast<std::size_t>(end))};
        // The nested run has its own match buffers, so groups stays intact here, and it appends to
        // the same tokens. Its resulting stack is dropped: rules left open inside a capture do not
        // reach the rest of the line.
        LineRun(t_, sub, tokens_, last_end_).run(is_first_line && start == 0, start, t_.new_frame(nested), false);
        continue;
      }
      if (capture.name.text) {
        const ScopeList* outer = open.size() > base ? open.back().scopes : stack->content_scopes;
        const ScopeList* scopes = push_name(outer, capture.name, groups);
        open.push_back({scopes, end});
      }
    }
    while (open.size() > base) {
      produce_scopes(open.back().scopes, open.back().end);
      open.pop_back();
    }
  }

  Tokenizer& t_;
  const LineText& text_;
  std::vector<Token>& tokens_;
  // Refers to the counter of tokenize_line, so nested runs carry on from where the outer one
  // stopped.
  int& last_end_;
  // Reused from search to search, so that their groups keep their room.
  Match match_;
  Match injected_;
  // Holds the injection being tried, while injected_ keeps the best one so far.
  Match candidate_;
};

void Tokenizer::tokenize_line(std::string_view line, std::vector<Token>& tokens) {
  release_line_state();
  tokens.clear();
  // Raised before any frame is made, which turns the positions stored in older frames into -1.
  ++line_number_;
  bool is_first_line = false;
  if (!stack_) {
    Frame root;
    root.rule_id = grammar_.root_rule();
    root.name_scopes = root_scopes();
    root.content_scopes = root.name_scopes;
    root.line = line_number_;
    stack_ = new_frame(root);
    is_first_line = true;
  }
  const LineText text{line};
  int last_end = 0;
  // The stack is replaced only when the run returns: if SearchBoundHit is thrown, the state from
  // before this line stays, and tokens holds just the part done so far.
  stack_ = LineRun(*this, text, tokens, last_end).run(is_first_line, 0, stack_, true);
}

}  // namespace quillnest::render
