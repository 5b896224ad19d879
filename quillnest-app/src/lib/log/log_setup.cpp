#include "log/log_setup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace quillnest::log {

namespace {

std::optional<std::string_view> environment(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string_view(v);
}

// The whole record in one call; a short write (a full disk, a signal) is
// continued rather than losing the rest of the line.
void write_all(int fd, std::string_view line) {
  while (!line.empty()) {
    ssize_t n = ::write(fd, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    line.remove_prefix(static_cast<size_t>(n));
  }
}

std::optional<int> open_log_file(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::nullopt;
  std::string path = dir + "/" + kLogFileName;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  return fd;
}

bool stderr_takes_colours() {
  auto term = environment("TERM");
  return ::isatty(STDERR_FILENO) == 1 && !(term && *term == "dumb");
}

void report(const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) std::fprintf(stderr, "warning: %s, ignoring it\n", w.c_str());
}

}  // namespace

Filter file_filter(std::optional<std::string_view> directives, std::vector<std::string>& warnings) {
  Filter filter;
  filter.set(std::nullopt, Level::Info);
  if (directives) apply_directives(filter, *directives, warnings);
  return filter;
}

Filter fallback_filter(std::optional<std::string_view> directives, std::vector<std::string>& warnings) {
  Filter filter;
  if (directives) apply_directives(filter, *directives, warnings);
  if (filter.directives.empty()) filter.set(std::nullopt, Level::Error);
  return filter;
}

bool file_colours(std::optional<std::string_view> style) { return style && *style == "always"; }

bool install_logging(const std::optional<std::string>& log_dir) {
  auto directives = environment(kFilterVariable);
  std::vector<std::string> warnings;
  std::optional<int> fd = log_dir ? open_log_file(*log_dir) : std::nullopt;
  if (fd) {
    Filter filter = file_filter(directives, warnings);
    report(warnings);
    install(std::move(filter), file_colours(environment(kStyleVariable)),
            [fd = *fd](std::string_view line) { write_all(fd, line); });
    return true;
  }
  Filter filter = fallback_filter(directives, warnings);
  report(warnings);
  install(std::move(filter), stderr_takes_colours(), [](std::string_view line) { write_all(STDERR_FILENO, line); });
  return false;
}

}  // namespace quillnest::log
