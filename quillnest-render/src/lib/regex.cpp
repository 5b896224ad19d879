#include "regex.hpp"

#include <oniguruma.h>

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

}  // namespace

Regex::Regex(std::string_view pattern) {
  initialise_oniguruma();
  OnigErrorInfo info{};
  const auto* start = reinterpret_cast<const OnigUChar*>(pattern.data());
  const int status = onig_new(&regex_, start, start + pattern.size(), ONIG_OPTION_CAPTURE_GROUP,
                              ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT, &info);
  if (status != ONIG_NORMAL) {
    regex_ = nullptr;
    throw std::runtime_error("invalid pattern: " + error_text(status, &info));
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

RegexSet::RegexSet(const std::vector<const Regex*>& regexes) {
  std::vector<OnigRegex> raw;
  for (const Regex* regex : regexes)
    raw.push_back(regex->raw());
  if (onig_regset_new(&set_, static_cast<int>(raw.size()), raw.data()) != ONIG_NORMAL)
    throw std::runtime_error("cannot combine the patterns of a rule");
}

RegexSet::~RegexSet() {
  // Detach the patterns first: freeing a set frees the patterns it holds.
  for (int i = onig_regset_number_of_regex(set_) - 1; i >= 0; --i)
    onig_regset_replace(set_, i, nullptr);
  onig_regset_free(set_);
}

int RegexSet::search(SearchContext& context, std::string_view text, int from, MatchGroups& out) {
  const int count = onig_regset_number_of_regex(set_);
  if (count == 0)
    return -1;
  params_.assign(static_cast<std::size_t>(count), context.param_);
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

}  // namespace quillnest::render
