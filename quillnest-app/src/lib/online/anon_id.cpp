#include "online/anon_id.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/folders.hpp"
#include "text/utf8.hpp"
#include "vault/file_io.hpp"
#include "vault/white_space.hpp"

namespace quillnest::online {

namespace {

// The trimmed text of the file, or nothing when it is missing, unreadable,
// not UTF-8 or blank.
std::optional<std::string> read_id(const std::string& path) {
  int fd = -1;
  if (vault::open_regular_file(path, fd) != 0) return std::nullopt;
  vault::FdGuard guard(fd);
  std::string text;
  if (vault::read_all(fd, text) != 0 || !text::is_valid_utf8(text)) return std::nullopt;
  std::string_view trimmed = vault::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Best effort: a failure leaves the id for this run only.
void write_id(const std::string& folder, const std::string& path, const std::string& id) {
  (void)vault::make_dirs(folder, platform::kRoamingFolderMode);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  vault::FdGuard guard(fd);
  (void)::fchmod(fd, 0600);  // a file that was there keeps its mode through O_TRUNC
  (void)vault::write_all(fd, id);
}

}  // namespace

std::optional<std::string> generate_anon_id() {
  std::uint8_t bytes[32];
  size_t have = 0;
  while (have < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + have, sizeof bytes - have, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    have += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(64);
  for (std::uint8_t b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

std::optional<std::string> AnonIdCache::get() {
  if (const std::string* cached = cached_.load(std::memory_order_acquire)) return *cached;
  std::optional<std::string> folder = folder_();
  if (!folder) return std::nullopt;
  const std::string path = *folder + "/" + kAnonIdFile;
  std::optional<std::string> id = read_id(path);
  if (!id) {
    id = generate_anon_id();
    if (!id) return std::nullopt;
    write_id(*folder, path, *id);
  }
  // The first value stored stays; a call that lost the race still answers its own.
  auto* mine = new std::string(*id);
  const std::string* expected = nullptr;
  if (!cached_.compare_exchange_strong(expected, mine, std::memory_order_acq_rel)) delete mine;
  return id;
}

}  // namespace quillnest::online
