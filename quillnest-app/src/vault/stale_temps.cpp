#include "vault/stale_temps.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "vault/atomic_write.hpp"

namespace quillnest::vault {

namespace {

// A process we may not signal still runs.
bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

bool remove_stale_temp(int dir_fd, std::string_view name, std::time_t now) {
  std::optional<pid_t> owner = temp_sibling_owner(name);
  if (!owner) return false;
  std::string entry(name);
  struct stat st;
  if (::fstatat(dir_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  if (now - st.st_mtime <= kStaleTempSeconds || process_runs(*owner)) return false;
  return ::unlinkat(dir_fd, entry.c_str(), 0) == 0;
}

}  // namespace quillnest::vault
