#include "oniguruma_search.hpp"

#include <oniguruma.h>

namespace quillnest::render::testing {

std::vector<int> search_once(re_pattern_buffer* regex, std::string_view text, int from) {
  OnigMatchParam* param = onig_new_match_param();
  onig_initialize_match_param(param);
  onig_set_retry_limit_in_match_of_match_param(param, 100'000);
  OnigRegion* region = onig_region_new();
  const auto* begin = reinterpret_cast<const OnigUChar*>(text.data());
  const auto* end = begin + text.size();
  std::vector<int> out{onig_search_with_param(regex, begin, end, begin + from, end, region, ONIG_OPTION_NONE, param)};
  if (out[0] >= 0)
    for (int g = 0; g < region->num_regs; ++g)
      out.insert(out.end(), {region->beg[g], region->end[g]});
  onig_region_free(region, 1);
  onig_free_match_param(param);
  return out;
}

re_pattern_buffer* compile_verbatim(std::string_view pattern) {
  static const int initialised = [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    return onig_initialize(encodings, 1);
  }();
  (void)initialised;
  OnigRegex regex = nullptr;
  OnigErrorInfo info{};
  const auto* start = reinterpret_cast<const OnigUChar*>(pattern.data());
  if (onig_new(&regex, start, start + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
               ONIG_SYNTAX_DEFAULT, &info) != ONIG_NORMAL)
    return nullptr;
  return regex;
}

void release(re_pattern_buffer* regex) {
  if (regex)
    onig_free(regex);
}

}  // namespace quillnest::render::testing
