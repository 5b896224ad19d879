// Flushing a file or folder to the storage device, through one function that
// tests replace to see what is synced and in which order.
#pragma once

namespace quillnest::vault {

using SyncFunction = int (*)(int fd);

// fsync(fd), or the function installed below: 0 or an error number.
[[nodiscard]] int sync_to_device(int fd);
// Installs `sync` in place of fsync (nullptr restores fsync); answers the one before.
SyncFunction set_sync_function(SyncFunction sync);

}  // namespace quillnest::vault
