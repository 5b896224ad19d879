// Whole-file writes that a reader never sees half done: the bytes go to a
// hidden temporary sibling, are flushed to the device, a rename puts the
// sibling in the target's place, and the folder is flushed so that the
// rename survives a power loss.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vault/folder.hpp"

namespace quillnest::vault {

// "." + file name + ".quillnest-tmp-{pid}-{counter}" beside `target`; takes
// one value of the process-wide counter. Touches no file.
std::string temp_sibling_path(std::string_view target);
// The same name for a file named `name`.
std::string temp_sibling_name(std::string_view name);
// The process id inside a temporary sibling's name; none for other names.
std::optional<pid_t> temp_sibling_owner(std::string_view name);

// What a write does with a symbolic link at the target.
enum class LinkAtTarget {
  WriteThrough,  // the link stays: the file it points to is replaced
  Replace,       // the link itself is replaced; nothing is written where it points
};

// The steps of one write, in their order.
enum class WriteStep { TempCreated, TempWritten, TempSynced, Renamed };
// Test seam: when set, called at the end of each step of every write of the
// process with the name of the file written. Unset outside tests.
void set_write_step_observer(std::function<void(WriteStep, const std::string& name)> observer);

// Answered by a write that `still_wanted` called off before its rename.
inline constexpr int kWriteCalledOff = ECANCELED;

// Writes `contents` as the whole of `target`. The parent folder must exist.
// The file keeps the permission bits of the file it replaces, or gets `mode`
// when one is given (0600 for files holding secrets or ids).
// Returns 0 or the error number of the first failed step; a failure leaves
// the old target untouched and no temporary file behind. `written`, when
// given, receives the status of the file put in place, taken before anyone
// else could change it. `still_wanted`, when given, is asked right before
// the rename, the last moment the target can still be kept as it is: false
// calls the write off (kWriteCalledOff) and leaves the target untouched.
[[nodiscard]] int atomic_write(const std::string& target, std::string_view contents,
                               std::optional<mode_t> mode = std::nullopt,
                               LinkAtTarget link = LinkAtTarget::WriteThrough, struct stat* written = nullptr,
                               const std::function<bool()>& still_wanted = {});
// The same for the entry `name` of a folder already held open; a link named
// `name` is replaced, never written through.
[[nodiscard]] int atomic_write_at(const Folder& folder, const std::string& name, std::string_view contents,
                                  std::optional<mode_t> mode = std::nullopt, struct stat* written = nullptr,
                                  const std::function<bool()>& still_wanted = {});

// Copies the regular file `source` into place at `target` the same way,
// through one 8 KiB buffer.
[[nodiscard]] int atomic_copy(const std::string& source, const std::string& target);
// The same from a file the caller opened (read from its current offset).
[[nodiscard]] int atomic_copy_from(int source_fd, const std::string& target);
[[nodiscard]] int atomic_copy_from_at(int source_fd, const Folder& folder, const std::string& name);

}  // namespace quillnest::vault
