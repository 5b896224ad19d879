#include "regex.hpp"

#include <oniguruma.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace quillnest::render {
namespace {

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

thread_local std::uint64_t setups = 0;

}  // namespace

std::uint64_t setup_count() { return setups; }

Regex::Regex(std::string_view pattern, RegexLifetime lifetime) {
  ++setups;
  initialise_oniguruma();
  OnigErrorInfo info{};
  const auto* start = reinterpret_cast<const OnigUChar*>(pattern.data());
  const int status = onig_new(&regex_, start, start + pattern.size(), ONIG_OPTION_CAPTURE_GROUP,
                              ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT, &info);
  if (status != ONIG_NORMAL) {
    regex_ = nullptr;
    throw std::runtime_error("invalid pattern: " + error_text(status, &info));
  }
  depends_on_start_ = pattern.find("\\G") != std::string_view::npos;
  if (lifetime == RegexLifetime::syntax_set) {
    static std::atomic<std::uint32_t> last_slot{0};
    shared_slot_ = ++last_slot;
  }
}

Regex::~Regex() {
  if (regex_)
    onig_free(regex_);
}

SearchContext::SearchContext(SearchLimits limits) {
  initialise_oniguruma();
  param_ = onig_new_match_param();
  if (!param_)
    throw std::bad_alloc();
  onig_initialize_match_param(param_);
  onig_set_retry_limit_in_match_of_match_param(param_, limits.retry_limit_in_match);
  onig_set_retry_limit_in_search_of_match_param(param_, limits.retry_limit_in_search);
}

SearchContext::~SearchContext() { onig_free_match_param(param_); }

KeptResult::KeptResult() : region(onig_region_new()) {
  if (!region)
    throw std::bad_alloc();
}

KeptResult::~KeptResult() { onig_region_free(region, 1); }

bool KeptResult::holds_for(const Regex& regex, std::uint64_t text, int search_from) const {
  return text_id == text && from <= search_from && (start < 0 || start >= search_from) &&
         (from == search_from || !regex.depends_on_start());
}

namespace {

KeptResult& shared_result(std::uint32_t slot) {
  thread_local std::deque<KeptResult> results;
  while (results.size() <= slot)
    results.emplace_back();
  return results[slot];
}

}  // namespace

RegexSet::RegexSet(const std::vector<const Regex*>& regexes) {
  ++setups;
  std::vector<OnigRegex> raw;
  for (const Regex* regex : regexes) {
    raw.push_back(regex->raw());
    KeptResult* kept = regex->shared_slot() ? &shared_result(regex->shared_slot()) : &own_results_.emplace_back();
    slots_.push_back({regex, kept});
  }
  if (onig_regset_new(&set_, static_cast<int>(raw.size()), raw.data()) != ONIG_NORMAL)
    throw std::runtime_error("cannot combine the patterns of a rule");
}

RegexSet::~RegexSet() {
  // Detach the patterns first: freeing a set frees the patterns it holds.
  for (int i = onig_regset_number_of_regex(set_) - 1; i >= 0; --i)
    onig_regset_replace(set_, i, nullptr);
  onig_regset_free(set_);
}

int RegexSet::search(SearchContext& context, std::string_view text, std::uint64_t text_id, int from,
                     MatchGroups& out) {
  if (slots_.empty())
    return -1;
  if (context.way() == SearchWay::apart) {
    try {
      return search_apart(context, text, text_id, from, out);
    } catch (const SearchBoundHit&) {
    }
  }
  return search_joint(context, text, from, out);
}

int RegexSet::search_joint(SearchContext& context, std::string_view text, int from, MatchGroups& out) {
  params_.assign(slots_.size(), context.param_);
  const auto* begin = reinterpret_cast<const OnigUChar*>(text.data());
  const auto* end = begin + text.size();
  int match_pos = 0;
  const int index = onig_regset_search_with_param(set_, begin, end, begin + from, end, ONIG_REGSET_POSITION_LEAD,
                                                  ONIG_OPTION_NONE, params_.data(), &match_pos);
  if (index == ONIG_MISMATCH)
    return -1;
  if (index < 0)
    throw SearchBoundHit{};
  const OnigRegion* region = onig_regset_get_region(set_, index);
  out.starts.assign(region->beg, region->beg + region->num_regs);
  out.ends.assign(region->end, region->end + region->num_regs);
  return index;
}

int RegexSet::search_apart(SearchContext& context, std::string_view text, std::uint64_t text_id, int from,
                           MatchGroups& out) {
  const auto* begin = reinterpret_cast<const OnigUChar*>(text.data());
  const auto* end = begin + text.size();
  int best = -1;
  int best_start = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    KeptResult& kept = *slots_[i].kept;
    if (!kept.holds_for(*slots_[i].regex, text_id, from)) {
      // The whole rest of the text stays in range: a lookahead may read past the match.
      const int found = onig_search_with_param(slots_[i].regex->raw(), begin, end, begin + from, end, kept.region,
                                               ONIG_OPTION_NONE, context.param_);
      if (found < 0 && found != ONIG_MISMATCH) {
        kept.text_id = 0;
        throw SearchBoundHit{};
      }
      kept.text_id = text_id;
      kept.from = from;
      kept.start = found == ONIG_MISMATCH ? -1 : found;
    }
    if (kept.start < 0 || (best >= 0 && kept.start >= best_start))
      continue;
    best = static_cast<int>(i);
    best_start = kept.start;
    if (best_start == from)
      break;  // nothing later in the list can start earlier
  }
  if (best < 0)
    return -1;
  const OnigRegion* region = slots_[static_cast<std::size_t>(best)].kept->region;
  out.starts.assign(region->beg, region->beg + region->num_regs);
  out.ends.assign(region->end, region->end + region->num_regs);
  return best;
}

}  // namespace quillnest::render
