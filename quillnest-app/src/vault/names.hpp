// Note and folder names from a user's text, free names in a folder, safe
// destinations, and file kinds by extension. A refusal is an empty result;
// the callers word the messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vault/folder.hpp"

namespace quillnest::vault {

inline constexpr std::string_view kDefaultNoteName = "未命名";

// The base name of a note: the text's last path name, trimmed of white space
// and dots, one ".md" or ".markdown" removed; "未命名" when nothing is left.
std::string note_title_from_name(std::optional<std::string_view> name);

// The n-th candidate (n from 1) of each naming scheme:
std::string nth_note_name(std::string_view base, std::uint64_t n);        // "{}.md", "{} {}.md"
std::string nth_plain_name(std::string_view base, std::uint64_t n);       // "{}", "{} {}"
std::string nth_move_name(std::string_view file_name, std::uint64_t n);   // "a.md", "a {}.md"; "README {}"

struct PathResult {
  std::string path;  // the folder's path joined with `name`
  std::string name;
  int error = 0;  // 0, or the system's error at `path`
};

// The first "{}.md" / "{} {}.md" in `folder` that could be created
// exclusively; the empty file is left to reserve the name. A candidate named
// `own` (a file of this folder) is answered without creating anything. A
// failure other than "already exists" is answered as an error at that
// candidate.
PathResult unique_note_path(const Folder& folder, std::string_view base, std::optional<std::string_view> own);
// The first of `file_name`, "{stem} 2.{extension}", ... in `folder` that
// could be created exclusively, reserved like unique_note_path.
PathResult unique_file_path(const Folder& folder, std::string_view file_name);
// `file_name` with `suffix` after its stem, in the name's own form: a hidden
// name stays hidden, the extension stays ("a.txt" gives "a{suffix}.txt",
// ".env" gives ".env{suffix}"); a stem that ends so already is left as it is.
std::string with_stem_suffix(std::string_view file_name, std::string_view suffix);
// The first "{}" / "{} {}" in `folder` where nothing exists. Creates nothing.
std::string unique_folder_name(const Folder& folder, std::string_view base);
// The first name for a file `file_name` in `folder` that is free or is `own`.
std::string unique_move_target(std::string_view folder, std::string_view file_name,
                               std::optional<std::string_view> own);

// A destination of "/"-separated plain names as a relative folder ("" is the
// root); none when a name is ".", "..", holds "\" or U+0000, or starts with a
// drive prefix.
std::optional<std::string> safe_relative_dir(std::string_view dest);

bool is_pdf(std::string_view path);
// "png", "jpg", "gif", "webp", "svg", or none.
std::optional<std::string> image_extension(std::string_view path);
bool is_html(std::string_view path);

}  // namespace quillnest::vault
