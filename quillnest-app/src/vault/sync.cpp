#include "vault/sync.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace quillnest::vault {

namespace {

std::atomic<SyncFunction> g_sync{nullptr};

}  // namespace

int sync_to_device(int fd) {
  if (SyncFunction sync = g_sync.load()) return sync(fd);
  return ::fsync(fd) == 0 ? 0 : errno;
}

SyncFunction set_sync_function(SyncFunction sync) { return g_sync.exchange(sync); }

}  // namespace quillnest::vault
