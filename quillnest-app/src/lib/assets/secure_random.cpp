#include "assets/secure_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace quillnest::assets {

std::uint64_t secure_random_u64() {
  std::uint64_t value = 0;
  auto* out = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    ssize_t n = getrandom(out + filled, sizeof value - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(n);
  }
  return value;
}

std::string secure_random_hex128() {
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(secure_random_u64()),
                static_cast<unsigned long long>(secure_random_u64()));
  return out;
}

}  // namespace quillnest::assets
