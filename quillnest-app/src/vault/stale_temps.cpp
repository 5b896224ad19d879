#include "vault/stale_temps.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "vault/atomic_write.hpp"

namespace quillnest::vault {

namespace {

// A process we may not signal still runs.
bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::optional<std::time_t> boot_time() {
  std::ifstream in("/proc/stat");
  for (std::string key; in >> key;) {
    if (key == "btime") {
      std::time_t at;
      if (in >> at) return at;
      return std::nullopt;
    }
    in.ignore(1 << 16, '\n');
  }
  return std::nullopt;
}

// When the process `pid` started, to the second; none when that cannot be read.
std::optional<std::time_t> process_start(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold anything: fields count from its end.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {}  // field 22 is the start time
  unsigned long long ticks;
  if (!(fields >> ticks)) return std::nullopt;
  const std::optional<std::time_t> boot = boot_time();
  const long hz = ::sysconf(_SC_CLK_TCK);
  if (!boot || hz <= 0) return std::nullopt;
  return *boot + static_cast<std::time_t>(ticks / static_cast<unsigned long long>(hz));
}

// Whether the process that wrote a file last at `written` may still run as
// `pid`. Process ids are reused: one that started after the write is some
// other program's.
bool writer_runs(pid_t pid, std::time_t written) {
  if (!process_runs(pid)) return false;
  const std::optional<std::time_t> started = process_start(pid);
  // The boot time and the start are whole seconds: a little slack.
  return !started || *started <= written + 2;
}

}  // namespace

bool remove_stale_temp(int dir_fd, std::string_view name, std::time_t now) {
  std::optional<pid_t> owner = temp_sibling_owner(name);
  if (!owner) return false;
  std::string entry(name);
  struct stat st;
  if (::fstatat(dir_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  if (now - st.st_mtime <= kStaleTempSeconds || writer_runs(*owner, st.st_mtime)) return false;
  return ::unlinkat(dir_fd, entry.c_str(), 0) == 0;
}

}  // namespace quillnest::vault
