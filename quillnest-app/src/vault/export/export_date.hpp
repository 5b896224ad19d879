// The date an export carries.
#pragma once

#include <chrono>
#include <string>

namespace quillnest::vault {

using Clock = std::chrono::system_clock::time_point (*)();

// The calendar date at the fixed offset UTC+8 (no time-zone lookup), as
// YYYY-MM-DD; a clock before 1970 reads as 1970-01-01.
std::string today_string(std::chrono::system_clock::time_point now);

}  // namespace quillnest::vault
