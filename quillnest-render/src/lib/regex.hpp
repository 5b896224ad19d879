#pragma once
// Oniguruma behind a small interface: a compiled pattern that many threads
// share, lists of patterns searched for the leftmost match, and the
// per-thread search context that carries the work bounds.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "first_bytes.hpp"

struct re_pattern_buffer;
struct re_registers;
struct OnigMatchParamStruct;

namespace quillnest::render {

// A search ran past a work bound. A pattern that backtracks without end at
// one position costs the caller its line; a spent time budget costs the
// rest of the block.
struct SearchBoundHit {
  bool budget_spent = false;
};

struct SearchLimits {
  // Retries of one pattern at one position: only a pattern gone
  // pathological comes near it.
  unsigned long retry_limit_in_match = 100'000;
  // Processor time for all the searches of one block, from the context's
  // making; time the thread waits for a processor does not count.
  std::chrono::nanoseconds budget = std::chrono::nanoseconds::max();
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

  // The compiled form to search `text` with: for ASCII text, the form that
  // spells out ignored case when there is one; else the pattern as written.
  re_pattern_buffer* for_text(std::string_view text, std::uint64_t text_id) const;
  // \G matches where the search starts, so a result holds for that start only.
  bool depends_on_start() const { return depends_on_start_; }
  const ByteSet& first_bytes() const { return first_bytes_; }
  // Any position may start a match, the end of the text included.
  bool starts_anywhere() const { return starts_anywhere_; }
  // Bytes one of which every match holds at or after where it starts, when
  // they are few enough to look for; empty when not.
  const std::vector<unsigned char>& needed_bytes() const { return needed_bytes_; }
  // Index of the thread's shared result slot, 0 for none.
  std::uint32_t shared_slot() const { return shared_slot_; }

 private:
  re_pattern_buffer* written() const;

  // The pattern as written, or nothing until a text needs it.
  mutable re_pattern_buffer* regex_ = nullptr;
  re_pattern_buffer* ascii_form_ = nullptr;
  // The pattern as written (factored, else verbatim) is compiled on the
  // first text that needs it.
  std::array<std::string, 2> written_sources_;
  mutable std::once_flag written_once_;
  bool depends_on_start_ = false;
  ByteSet first_bytes_;
  bool starts_anywhere_ = true;
  std::vector<unsigned char> needed_bytes_;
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

// Times one-time preparation on this thread (linking rules, compiling
// patterns, making pattern sets), which a block's time budget leaves out:
// the first block of a language must not lose its colours to it.
class PreparationTimer {
 public:
  PreparationTimer();
  ~PreparationTimer();
  PreparationTimer(const PreparationTimer&) = delete;
  PreparationTimer& operator=(const PreparationTimer&) = delete;

  // All the preparation this thread has done so far, by the wall clock and
  // in the thread's processor time.
  static std::chrono::nanoseconds total();
  static std::chrono::nanoseconds processor_total();

 private:
  std::chrono::steady_clock::time_point start_;
  std::chrono::nanoseconds processor_start_;
};

class SearchContext {
 public:
  explicit SearchContext(const SearchLimits& limits);
  ~SearchContext();
  SearchContext(const SearchContext&) = delete;
  SearchContext& operator=(const SearchContext&) = delete;

  // The budget is spent, for work between searches (writing the HTML) to
  // stop at it too. Cheap while the wall clock says there is time left.
  bool budget_spent();

 private:
  friend class RegexSet;
  using Clock = std::chrono::steady_clock;

  // Throws SearchBoundHit once the budget is spent; otherwise bounds the
  // coming search's retries by the time that is left. `cut_short`: the last
  // search ran into that bound.
  void before_search(bool cut_short);
  // Moves the deadline to what the processor time truly leaves; false once
  // nothing is left.
  bool renew_deadline(Clock::time_point now);
  void leave_out_preparation();

  OnigMatchParamStruct* param_ = nullptr;
  // The budget counts this thread's own work, preparation aside. The wall
  // clock is cheap to read and never behind it, so it is checked first and
  // the thread's processor time only once the wall clock says time is up.
  std::chrono::nanoseconds budget_;
  Clock::time_point deadline_;
  std::chrono::nanoseconds processor_time_at_start_{};
  std::chrono::nanoseconds processor_preparation_at_start_{};
  std::chrono::nanoseconds preparation_seen_{};
};

// A pattern's last search on a text: where it started and what it learnt.
struct KeptResult {
  KeptResult();
  ~KeptResult();
  KeptResult(const KeptResult&) = delete;
  KeptResult& operator=(const KeptResult&) = delete;

  bool holds_for(const Regex& regex, std::uint64_t text, int search_from) const;

  re_registers* region = nullptr;
  std::uint64_t text_id = 0;  // 0: nothing kept
  int from = 0;
  // Searched: where the match starts, -1 for none (its groups in `region`).
  // Not searched: the first position whose byte can begin a match.
  int start = -1;
  bool searched = false;
};

// Several patterns searched for the match that starts first, the earlier
// pattern winning a tie. Each pattern is searched on its own and what it
// found on a text is kept: a later search of that text from a position at
// or before the kept match (or after a search that found nothing) gives the
// same answer, so the pattern is not run again. A pattern that cannot begin
// a match before the best one found so far (its first bytes do not occur in
// between), or whose needed bytes the rest of the text lacks, is not run at
// all. So every pattern passes over a line about once
// however many searches the line takes. The patterns stay owned by their
// cache; a set serves one thread.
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

  void run(SearchContext& context, const Slot& slot, std::string_view text, std::uint64_t text_id, int from);

  std::vector<Slot> slots_;
  std::deque<KeptResult> own_results_;
};

}  // namespace quillnest::render
