/*
 * Turns a clock reading into the date text an export shows.
 */
#include "vault/export/export_date.hpp"

#include <algorithm>
#include <cstdio>

namespace quillnest::vault {

std::string today_string(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  constexpr seconds kUtc8{8 * 3600};
  seconds since_epoch = std::max(floor<seconds>(now.time_since_epoch()), seconds{0});
  // The shift must precede the cut to whole days: 17:30 UTC on 1 March is already 2 March here.
  year_month_day date{sys_days{floor<days>(since_epoch + kUtc8)}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace quillnest::vault
