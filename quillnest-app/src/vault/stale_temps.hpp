// Temporary siblings that a killed save left behind.
#pragma once

#include <ctime>
#include <string_view>

namespace quillnest::vault {

// A temporary sibling this much older than its last write, whose process is
// gone, is left over: a running save rewrites its file all the time.
inline constexpr std::time_t kStaleTempSeconds = 60;

// Removes the entry `name` of the folder `dir_fd` when it is a regular file
// named like a temporary sibling, the process named in it no longer runs (or
// its id now belongs to a process that started after the file was written)
// and it was last written more than kStaleTempSeconds before `now`. Answers
// whether it removed it.
bool remove_stale_temp(int dir_fd, std::string_view name, std::time_t now);

}  // namespace quillnest::vault
