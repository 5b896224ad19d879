#pragma once
// Oniguruma behind a small interface: a compiled pattern that many threads
// share, lists of patterns searched for the leftmost match, and the
// per-thread search context that carries the retry bounds.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct re_pattern_buffer;
struct re_registers;
struct OnigRegSetStruct;
struct OnigMatchParamStruct;

namespace quillnest::render {

// A search ran past its retry budget; the caller drops the line's highlighting.
struct SearchBoundHit {};

struct SearchLimits {
  unsigned long retry_limit_in_match = 100'000;
  unsigned long retry_limit_in_search = 400'000;
};

// A pattern kept for the life of its syntax set shares its last search
// result between all the sets of a thread; a short-lived one (filled in from
// the text) keeps it per set.
enum class RegexLifetime { syntax_set, short_lived };

class Regex {
 public:
  // Throws std::runtime_error with Oniguruma's message when the pattern is invalid.
  explicit Regex(std::string_view pattern, RegexLifetime lifetime = RegexLifetime::short_lived);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  re_pattern_buffer* raw() const { return regex_; }
  // \G matches where the search starts, so a result holds for that start only.
  bool depends_on_start() const { return depends_on_start_; }
  // Index of the thread's shared result slot, 0 for none.
  std::uint32_t shared_slot() const { return shared_slot_; }

 private:
  re_pattern_buffer* regex_ = nullptr;
  bool depends_on_start_ = false;
  std::uint32_t shared_slot_ = 0;
};

// One match: byte offsets of every group, -1 for a group that did not take part.
struct MatchGroups {
  std::vector<int> starts;
  std::vector<int> ends;
  int start(std::size_t group) const { return starts[group]; }
  int end(std::size_t group) const { return ends[group]; }
  std::size_t size() const { return starts.size(); }
};

// Patterns compiled and sets made on this thread so far: work that timing a
// search must leave out.
std::uint64_t setup_count();

// How a set of patterns is searched; both give the same answer (see RegexSet).
enum class SearchWay : std::uint8_t { joint, apart };

class SearchContext {
 public:
  explicit SearchContext(SearchLimits limits);
  ~SearchContext();
  SearchContext(const SearchContext&) = delete;
  SearchContext& operator=(const SearchContext&) = delete;

  SearchWay way() const { return way_; }
  void set_way(SearchWay way) { way_ = way; }

 private:
  friend class RegexSet;
  OnigMatchParamStruct* param_ = nullptr;
  SearchWay way_ = SearchWay::joint;
};

// A pattern's last search on a text: where it started and what it found.
struct KeptResult {
  KeptResult();
  ~KeptResult();
  KeptResult(const KeptResult&) = delete;
  KeptResult& operator=(const KeptResult&) = delete;

  bool holds_for(const Regex& regex, std::uint64_t text, int search_from) const;

  re_registers* region = nullptr;
  std::uint64_t text_id = 0;  // 0: nothing kept
  int from = 0;
  int start = -1;  // of the match, -1 for none
};

// Several patterns searched for the match that starts first, the earlier
// pattern winning a tie, in one of two ways that differ only in cost:
// - jointly, position by position, stopping at the first position where
//   any pattern matches: cheap where matches are dense;
// - apart, each pattern searched on its own and its last result on a text
//   kept: a later search of that text from a position at or before the kept
//   match (or after a search that found nothing) gives the same answer, so
//   the pattern is not run again: cheap where few patterns match per line.
// The joint search is the reference: when searching apart runs out of
// retries, the joint one decides. The patterns stay owned by their cache;
// a set serves one thread.
class RegexSet {
 public:
  explicit RegexSet(const std::vector<const Regex*>& regexes);
  ~RegexSet();
  RegexSet(const RegexSet&) = delete;
  RegexSet& operator=(const RegexSet&) = delete;

  // The index of the winning pattern, or -1. text_id names the text: equal
  // ids must mean equal texts on this thread. Throws SearchBoundHit.
  int search(SearchContext& context, std::string_view text, std::uint64_t text_id, int from, MatchGroups& out);

 private:
  struct Slot {
    const Regex* regex;
    KeptResult* kept;
  };

  int search_joint(SearchContext& context, std::string_view text, int from, MatchGroups& out);
  int search_apart(SearchContext& context, std::string_view text, std::uint64_t text_id, int from,
                   MatchGroups& out);

  OnigRegSetStruct* set_ = nullptr;
  std::vector<OnigMatchParamStruct*> params_;
  std::vector<Slot> slots_;
  std::deque<KeptResult> own_results_;
};

}  // namespace quillnest::render
