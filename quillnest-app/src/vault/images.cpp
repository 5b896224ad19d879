#include "vault/images.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "log/log.hpp"
#include "text/ascii.hpp"
#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"
#include "vault/guard.hpp"
#include "vault/io_error.hpp"
#include "vault/paths.hpp"
#include "vault/vault_error.hpp"

namespace quillnest::vault {

namespace {

constexpr std::int64_t kUtcPlus8 = 8 * 3600;
constexpr std::string_view kImagesFolder = "images";

std::string two_digits(unsigned v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; }

// The Gregorian date of a day count since 1970-01-01.
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  auto doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
}

std::string image_write_failure(int error) { return "图片写入失败: " + io_error_text(error); }

}  // namespace

std::optional<std::string_view> extension_for_mime(std::string_view mime) {
  if (mime == "image/png") return "png";
  if (mime == "image/jpeg" || mime == "image/jpg") return "jpg";
  if (mime == "image/gif") return "gif";
  if (mime == "image/webp") return "webp";
  if (mime == "image/svg+xml") return "svg";
  return std::nullopt;
}

std::optional<std::string_view> mime_for_extension(std::string_view extension) {
  std::string e = text::lower_ascii(extension);
  if (e == "png") return "image/png";
  if (e == "jpg" || e == "jpeg") return "image/jpeg";
  if (e == "gif") return "image/gif";
  if (e == "webp") return "image/webp";
  if (e == "svg") return "image/svg+xml";
  return std::nullopt;
}

bool sniff_image_header(std::string_view bytes, std::string_view extension) {
  if (extension == "png") return bytes.starts_with("\x89PNG");
  if (extension == "jpg") return bytes.starts_with("\xFF\xD8\xFF");
  if (extension == "gif") return bytes.starts_with("GIF8");
  if (extension == "webp") return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
  // "<svg" is ASCII: decoding the head as UTF-8 cannot make or hide it.
  if (extension == "svg") return text::lower_ascii(bytes.substr(0, 1024)).find("<svg") != std::string::npos;
  return false;
}

std::string paste_stamp(std::int64_t unix_seconds) {
  std::int64_t t = std::max<std::int64_t>(unix_seconds, 0) + kUtcPlus8;
  std::int64_t year;
  unsigned month, day;
  civil_from_days(t / 86400, year, month, day);
  auto seconds = static_cast<unsigned>(t % 86400);
  return std::to_string(year) + two_digits(month) + two_digits(day) + "-" + two_digits(seconds / 3600) +
         two_digits(seconds / 60 % 60) + two_digits(seconds % 60);
}

std::string save_pasted_image(const std::string& root, std::string_view bytes, std::string_view extension) {
  return save_pasted_image(root, bytes, extension, static_cast<std::int64_t>(std::time(nullptr)));
}

std::string save_pasted_image(const std::string& root, std::string_view bytes, std::string_view extension,
                              std::int64_t unix_seconds) {
  WorkspaceFolder images = open_workspace_folder(root, kImagesFolder, true);
  if (images.error) throw VaultError::io(images.error);
  if (images.outside) throw VaultError(VaultErrorKind::Adopt, outside_text(join_path(root, kImagesFolder)));
  const Folder& folder = images.folder;
  std::string stem = "paste-" + paste_stamp(unix_seconds);
  for (std::uint64_t n = 1;; ++n) {
    std::string name = (n == 1 ? stem : stem + "-" + std::to_string(n)) + "." + std::string(extension);
    int fd = ::openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw VaultError(VaultErrorKind::Adopt, image_write_failure(errno));
    }
    ::close(fd);
    if (int e = atomic_write_at(folder, name, bytes)) {
      ::unlinkat(folder.fd(), name.c_str(), 0);  // the empty reservation is ours
      throw VaultError(VaultErrorKind::Adopt, image_write_failure(e));
    }
    log::info(log::kVaultTarget,
              "保存图片: " + folder.child(name) + " (" + std::to_string(bytes.size()) + " bytes)");
    return std::string(kImagesFolder) + "/" + name;
  }
}

}  // namespace quillnest::vault
