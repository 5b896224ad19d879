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

bool has_g_anchor(std::string_view pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\')
      continue;
    if (pattern[i + 1] == 'G')
      return true;
    ++i;
  }
  return false;
}

}  // namespace

Regex::Regex(std::string_view pattern) : uses_g_(has_g_anchor(pattern)) {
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
  region_ = onig_region_new();
  if (!param_ || !region_)
    throw std::bad_alloc();
  onig_initialize_match_param(param_);
  onig_set_retry_limit_in_match_of_match_param(param_, limits.retry_limit_in_match);
  onig_set_retry_limit_in_search_of_match_param(param_, limits.retry_limit_in_search);
}

SearchContext::~SearchContext() {
  onig_region_free(region_, 1);
  onig_free_match_param(param_);
}

bool SearchContext::search(const Regex& regex, std::string_view text, int from, MatchGroups& out) {
  const auto* begin = reinterpret_cast<const OnigUChar*>(text.data());
  const auto* end = begin + text.size();
  const int found = onig_search_with_param(regex.raw(), begin, end, begin + from, end, region_,
                                           ONIG_OPTION_NONE, param_);
  if (found == ONIG_MISMATCH)
    return false;
  if (found < 0)
    throw SearchBoundHit{};
  out.starts.assign(region_->beg, region_->beg + region_->num_regs);
  out.ends.assign(region_->end, region_->end + region_->num_regs);
  return true;
}

}  // namespace quillnest::render
