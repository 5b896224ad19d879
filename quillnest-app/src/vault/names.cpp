#include "vault/names.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "text/utf8.hpp"
#include "vault/file_io.hpp"
#include "vault/paths.hpp"
#include "vault/white_space.hpp"

namespace quillnest::vault {

namespace {

std::string_view trim_dots(std::string_view s) {
  while (s.starts_with('.')) s.remove_prefix(1);
  while (s.ends_with('.')) s.remove_suffix(1);
  return s;
}

// The extension of the path's last name in ASCII lower case, when it is text.
std::optional<std::string> lower_extension(std::string_view path) {
  auto name = file_name(path);
  if (!name) return std::nullopt;
  auto extension = split_extension(*name).extension;
  if (!extension || !text::is_valid_utf8(*extension)) return std::nullopt;
  std::string lower(*extension);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The first candidate name that could be created exclusively; the empty
// file is left to reserve it. A candidate named `own` is answered as it is.
PathResult reserve_first(const Folder& folder, std::optional<std::string_view> own,
                         const std::function<std::string(std::uint64_t)>& nth_name) {
  for (std::uint64_t n = 1;; ++n) {
    std::string name = nth_name(n);
    if (own && name == *own) return {folder.child(name), name};
    int fd = ::openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return {folder.child(name), name};
    }
    if (errno != EEXIST) return {folder.child(name), name, errno};
  }
}


}  // namespace

std::string note_title_from_name(std::optional<std::string_view> name) {
  std::string_view text;
  if (name) text = file_name(*name).value_or("");
  text = trim_white_space(trim_dots(trim_white_space(text)));
  if (text.ends_with(".md")) {
    text.remove_suffix(3);
  } else if (text.ends_with(".markdown")) {
    text.remove_suffix(9);
  }
  text = trim_white_space(text);
  return std::string(text.empty() ? kDefaultNoteName : text);
}

std::string nth_note_name(std::string_view base, std::uint64_t n) { return nth_plain_name(base, n) + ".md"; }

std::string nth_plain_name(std::string_view base, std::uint64_t n) {
  return n == 1 ? std::string(base) : std::string(base) + " " + std::to_string(n);
}

std::string nth_move_name(std::string_view file_name, std::uint64_t n) {
  if (n == 1) return std::string(file_name);
  auto [stem, extension] = split_extension(file_name);
  std::string name = nth_plain_name(stem, n);
  if (extension) name += "." + std::string(*extension);
  return name;
}

std::string with_stem_suffix(std::string_view file_name, std::string_view suffix) {
  auto [stem, extension] = split_extension(file_name);
  std::string name(stem);
  if (!stem.ends_with(suffix)) name += suffix;
  if (extension) name += "." + std::string(*extension);
  return name;
}

PathResult unique_note_path(const Folder& folder, std::string_view base, std::optional<std::string_view> own) {
  return reserve_first(folder, own, [base](std::uint64_t n) { return nth_note_name(base, n); });
}

PathResult unique_file_path(const Folder& folder, std::string_view file_name) {
  return reserve_first(folder, std::nullopt, [file_name](std::uint64_t n) { return nth_move_name(file_name, n); });
}


std::string unique_folder_name(const Folder& folder, std::string_view base) {
  for (std::uint64_t n = 1;; ++n) {
    std::string name = nth_plain_name(base, n);
    if (!entry_exists_at(folder.fd(), name)) return name;
  }
}

std::string unique_move_target(std::string_view folder, std::string_view file_name,
                               std::optional<std::string_view> own) {
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = join_path(folder, nth_move_name(file_name, n));
    if (!entry_exists(candidate) || (own && same_path(candidate, *own))) return candidate;
  }
}

std::optional<std::string> safe_relative_dir(std::string_view dest) {
  std::string out;
  size_t i = 0;
  while (i <= dest.size()) {
    size_t end = std::min(dest.find('/', i), dest.size());
    std::string_view segment = dest.substr(i, end - i);
    i = end + 1;
    if (segment.empty()) continue;
    bool drive = segment.size() >= 2 && segment[1] == ':' &&
                 ((segment[0] >= 'A' && segment[0] <= 'Z') || (segment[0] >= 'a' && segment[0] <= 'z'));
    if (segment == "." || segment == ".." || drive || segment.find('\\') != std::string_view::npos ||
        has_nul(segment))
      return std::nullopt;
    out = join_path(out, segment);
  }
  return out;
}

bool is_pdf(std::string_view path) { return lower_extension(path) == "pdf"; }

std::optional<std::string> image_extension(std::string_view path) {
  auto extension = lower_extension(path);
  if (!extension) return std::nullopt;
  if (*extension == "jpeg") return "jpg";
  for (const char* known : {"png", "jpg", "gif", "webp", "svg"})
    if (*extension == known) return extension;
  return std::nullopt;
}

bool is_html(std::string_view path) {
  auto extension = lower_extension(path);
  return extension == "htm" || extension == "html";
}

}  // namespace quillnest::vault
