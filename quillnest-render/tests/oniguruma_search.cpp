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

}  // namespace quillnest::render::testing
