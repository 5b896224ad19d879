#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quillnest::bench {

// A note of at least `bytes` bytes of real Markdown that defines link
// references and footnotes: the Markdown files of the installed packages'
// documentation (under /usr/share/doc) that hold definitions, in path order,
// those with footnotes first, whole files joined by blank lines. Nothing when
// the machine has too few of them.
std::optional<std::string> real_note_with_definitions(std::size_t bytes);

}  // namespace quillnest::bench
