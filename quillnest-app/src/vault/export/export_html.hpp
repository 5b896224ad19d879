// One note's rendered preview as one self-contained HTML file: a reading
// page, or a slide deck for the theme "swiss-deck".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/export/export_date.hpp"
#include "vault/export/export_types.hpp"

namespace quillnest::vault {

inline constexpr std::string_view kDeckTheme = "swiss-deck";
inline constexpr std::string_view kExportsFolder = "exports";

// Builds the page, creates a new file for it (never replacing anything) and
// writes it. Without a (non-blank) `dir` the file goes to the workspace's
// "exports" folder; `clock` gives the date the page shows.
// Throws VaultError: `Path` when the workspace cannot be found, `Io` when
// the folder cannot be made, `Adopt` when the file cannot be written.
ExportResult export_html(std::string_view path, std::string_view style_id, std::string_view page_css,
                         std::string_view style_name, const std::vector<ExportBlock>& blocks,
                         const std::optional<std::string>& dir, const std::optional<std::string>& theme,
                         Clock clock = std::chrono::system_clock::now);

}  // namespace quillnest::vault
