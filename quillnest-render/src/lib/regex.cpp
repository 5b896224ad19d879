#include "regex.hpp"

#include <oniguruma.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "alternation_prefixes.hpp"
#include "case_classes.hpp"
#include "possessive_repeats.hpp"

namespace quillnest::render {
namespace {

// A retry costs about 10 ns on this kind of machine; counting 20 keeps a
// search that runs into the limit within the time that was left.
constexpr std::int64_t kNanosecondsPerRetry = 20;

void initialise_oniguruma() {
  static std::once_flag once;
  std::call_once(once, [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
  });
}

std::string error_text(int code, OnigErrorInfo* info) {
  OnigUChar buffer[ONIG_MAX_ERROR_MESSAGE_LEN];
  const int length = onig_error_code_to_str(buffer, code, info);
  return {reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length > 0 ? length : 0)};
}

int compile(OnigRegex* out, std::string_view pattern, OnigErrorInfo* info) {
  const auto* start = reinterpret_cast<const OnigUChar*>(pattern.data());
  return onig_new(out, start, start + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                  ONIG_SYNTAX_DEFAULT, info);
}

// The first position from `from` on whose byte can begin a match, or -1.
int first_possible_start(const Regex& regex, std::string_view text, int from) {
  if (regex.starts_anywhere())
    return from;
  const ByteSet& bytes = regex.first_bytes();
  for (std::size_t i = static_cast<std::size_t>(from); i < text.size(); ++i)
    if (bytes.has(static_cast<unsigned char>(text[i])))
      return static_cast<int>(i);
  return -1;
}

// More needed bytes than this are not worth looking for: nearly every line
// holds one.
constexpr std::size_t kMostNeededBytes = 12;

// Whether any of the pattern's needed bytes occurs from `from` on. The
// last place of each byte value is taken once a text on each thread.
bool needed_bytes_occur(const Regex& regex, std::string_view text, std::uint64_t text_id, int from) {
  const std::vector<unsigned char>& needed = regex.needed_bytes();
  if (needed.empty())
    return true;
  thread_local std::uint64_t last_text = 0;
  thread_local std::array<int, 256> last_at;
  if (text_id != last_text) {
    last_text = text_id;
    last_at.fill(-1);
    for (std::size_t i = 0; i < text.size(); ++i)
      last_at[static_cast<unsigned char>(text[i])] = static_cast<int>(i);
  }
  for (unsigned char byte : needed)
    if (last_at[byte] >= from)
      return true;
  return false;
}

KeptResult& shared_result(std::uint32_t slot) {
  thread_local std::deque<KeptResult> results;
  while (results.size() <= slot)
    results.emplace_back();
  return results[slot];
}

}  // namespace

Regex::Regex(std::string_view pattern, RegexLifetime lifetime) {
  initialise_oniguruma();
  OnigErrorInfo info{};
  const std::string factored = possessive_repeats(factor_word_alternations(pattern));
  if (const std::optional<std::string> classes = ascii_case_form(factor_word_alternations(pattern, true));
      classes && compile(&ascii_form_, possessive_repeats(*classes), &info) == ONIG_NORMAL) {
    // Most texts never need the pattern as written.
    written_sources_ = {factored, std::string(pattern)};
  } else {
    ascii_form_ = nullptr;
    // The factored form means the same; should Oniguruma ever refuse it, the
    // pattern as written decides.
    if (factored == pattern || compile(&regex_, factored, &info) != ONIG_NORMAL) {
      const int status = compile(&regex_, pattern, &info);
      if (status != ONIG_NORMAL) {
        regex_ = nullptr;
        throw std::runtime_error("invalid pattern: " + error_text(status, &info));
      }
    }
  }
  depends_on_start_ = pattern.find("\\G") != std::string_view::npos;
  const PatternBytes bytes = pattern_bytes(pattern);
  first_bytes_ = bytes.first;
  starts_anywhere_ = first_bytes_.is_all();
  if (bytes.needed.count() <= kMostNeededBytes) {
    for (unsigned byte = 0; byte < 256; ++byte)
      if (bytes.needed.has(static_cast<unsigned char>(byte)))
        needed_bytes_.push_back(static_cast<unsigned char>(byte));
  }
  if (lifetime == RegexLifetime::syntax_set) {
    static std::atomic<std::uint32_t> last_slot{0};
    shared_slot_ = ++last_slot;
  }
}

Regex::~Regex() {
  if (regex_)
    onig_free(regex_);
  if (ascii_form_)
    onig_free(ascii_form_);
}

re_pattern_buffer* Regex::written() const {
  std::call_once(written_once_, [this] {
    const PreparationTimer timer;
    OnigErrorInfo info{};
    for (const std::string& source : written_sources_) {
      if (compile(&regex_, source, &info) == ONIG_NORMAL)
        return;
      regex_ = nullptr;
    }
    // The classes compiled, so this is not expected; should it happen, they
    // serve every text.
  });
  return regex_ ? regex_ : ascii_form_;
}

re_pattern_buffer* Regex::for_text(std::string_view text, std::uint64_t text_id) const {
  if (!ascii_form_)
    return regex_;
  // One look at each text on this thread, however many searches it takes.
  thread_local std::uint64_t last_text = 0;
  thread_local bool last_is_ascii = false;
  if (text_id != last_text) {
    last_text = text_id;
    last_is_ascii = is_ascii(text);
  }
  return last_is_ascii ? ascii_form_ : written();
}

namespace {

thread_local std::chrono::nanoseconds preparation_total{};
thread_local std::chrono::nanoseconds processor_preparation_total{};

std::chrono::nanoseconds thread_processor_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

PreparationTimer::PreparationTimer()
    : start_(std::chrono::steady_clock::now()), processor_start_(thread_processor_time()) {}

PreparationTimer::~PreparationTimer() {
  preparation_total += std::chrono::steady_clock::now() - start_;
  processor_preparation_total += thread_processor_time() - processor_start_;
}

std::chrono::nanoseconds PreparationTimer::total() { return preparation_total; }

std::chrono::nanoseconds PreparationTimer::processor_total() { return processor_preparation_total; }

SearchContext::SearchContext(const SearchLimits& limits)
    : budget_(limits.budget),
      processor_preparation_at_start_(PreparationTimer::processor_total()),
      preparation_seen_(PreparationTimer::total()) {
  initialise_oniguruma();
  param_ = onig_new_match_param();
  if (!param_)
    throw std::bad_alloc();
  onig_initialize_match_param(param_);
  onig_set_retry_limit_in_match_of_match_param(param_, limits.retry_limit_in_match);
  onig_set_retry_limit_in_search_of_match_param(param_, 0);  // none
  const auto now = Clock::now();
  if (budget_ >= Clock::time_point::max() - now) {
    deadline_ = Clock::time_point::max();
    return;
  }
  deadline_ = now + std::chrono::duration_cast<Clock::duration>(budget_);
  processor_time_at_start_ = thread_processor_time();
}

SearchContext::~SearchContext() { onig_free_match_param(param_); }

void SearchContext::leave_out_preparation() {
  const auto prepared = PreparationTimer::total();
  if (prepared != preparation_seen_) {
    deadline_ += std::chrono::duration_cast<Clock::duration>(prepared - preparation_seen_);
    preparation_seen_ = prepared;
  }
}

bool SearchContext::renew_deadline(Clock::time_point now) {
  const auto spent = thread_processor_time() - processor_time_at_start_ -
                     (PreparationTimer::processor_total() - processor_preparation_at_start_);
  if (spent >= budget_)
    return false;
  deadline_ = now + std::chrono::duration_cast<Clock::duration>(budget_ - spent);
  return true;
}

bool SearchContext::budget_spent() {
  if (deadline_ == Clock::time_point::max())
    return false;
  leave_out_preparation();
  const auto now = Clock::now();
  return now >= deadline_ && !renew_deadline(now);
}

void SearchContext::before_search(bool cut_short) {
  if (deadline_ == Clock::time_point::max())
    return;
  leave_out_preparation();
  const auto now = Clock::now();
  if ((cut_short || now >= deadline_) && !renew_deadline(now))
    throw SearchBoundHit{true};
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline_ - now).count();
  onig_set_retry_limit_in_search_of_match_param(param_,
                                                static_cast<unsigned long>(std::max<std::int64_t>(1, left / kNanosecondsPerRetry)));
}

KeptResult::KeptResult() : region(onig_region_new()) {
  if (!region)
    throw std::bad_alloc();
}

KeptResult::~KeptResult() { onig_region_free(region, 1); }

bool KeptResult::holds_for(const Regex& regex, std::uint64_t text, int search_from) const {
  if (text_id != text || from > search_from || (from != search_from && regex.depends_on_start()))
    return false;
  return start >= search_from || (start < 0 && searched);
}

RegexSet::RegexSet(const std::vector<const Regex*>& regexes) {
  for (const Regex* regex : regexes) {
    KeptResult* kept = regex->shared_slot() ? &shared_result(regex->shared_slot()) : &own_results_.emplace_back();
    slots_.push_back({regex, kept});
  }
}

RegexSet::~RegexSet() = default;

void RegexSet::run(SearchContext& context, const Slot& slot, std::string_view text, std::uint64_t text_id,
                   int from) {
  KeptResult& kept = *slot.kept;
  // No byte before the first possible start begins a match, so the search
  // may start there, unless \G ties the pattern to where it is asked.
  const int start = slot.regex->depends_on_start() ? from : std::max(from, kept.start);
  const auto* begin = reinterpret_cast<const OnigUChar*>(text.data());
  const auto* end = begin + text.size();
  int found = 0;
  // A search cut short by the retries the wall clock allowed runs again
  // with what is truly left, until that is spent.
  for (bool cut_short = false;; cut_short = true) {
    context.before_search(cut_short);
    // The whole rest of the text stays in range: a lookahead may read past the match.
    found = onig_search_with_param(slot.regex->for_text(text, text_id), begin, end, begin + start, end, kept.region,
                                   ONIG_OPTION_NONE, context.param_);
    if (found != ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER)
      break;
  }
  if (found < 0 && found != ONIG_MISMATCH) {
    kept.text_id = 0;
    throw SearchBoundHit{};
  }
  kept.start = found == ONIG_MISMATCH ? -1 : found;
  kept.searched = true;
}

int RegexSet::search(SearchContext& context, std::string_view text, std::uint64_t text_id, int from,
                     MatchGroups& out) {
  // What is known without running a pattern: kept matches, and where each
  // other pattern could first begin one.
  int best = -1;
  int best_start = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    KeptResult& kept = *slots_[i].kept;
    if (!kept.holds_for(*slots_[i].regex, text_id, from)) {
      kept.text_id = text_id;
      kept.from = from;
      kept.start = needed_bytes_occur(*slots_[i].regex, text, text_id, from)
                       ? first_possible_start(*slots_[i].regex, text, from)
                       : -1;
      kept.searched = kept.start < 0;
    }
    if (kept.searched && kept.start >= 0 && kept.start < best_start) {
      best = static_cast<int>(i);
      best_start = kept.start;
    }
  }
  // Run, in order, each pattern that could still begin a match earlier
  // (or as early, being earlier in the list).
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    KeptResult& kept = *slots_[i].kept;
    if (kept.searched || kept.start > best_start || (kept.start == best_start && static_cast<int>(i) > best))
      continue;
    run(context, slots_[i], text, text_id, from);
    if (kept.start >= 0 && (kept.start < best_start || (kept.start == best_start && static_cast<int>(i) < best))) {
      best = static_cast<int>(i);
      best_start = kept.start;
    }
  }
  if (best < 0)
    return -1;
  const OnigRegion* region = slots_[static_cast<std::size_t>(best)].kept->region;
  out.starts.assign(region->beg, region->beg + region->num_regs);
  out.ends.assign(region->end, region->end + region->num_regs);
  return best;
}

}  // namespace quillnest::render
