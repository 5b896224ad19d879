// Installing the program's logger at start: the log file when it can be
// made, else standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/log.hpp"

namespace quillnest::log {

inline constexpr const char* kLogFileName = "quillnest.log";

// The file logger's filter: level info, then the variable's directives on
// top of it (so a bare level there wins over the default).
Filter file_filter(std::optional<std::string_view> directives, std::vector<std::string>& warnings);

// The fallback's filter: the variable's directives alone; errors only when
// they set nothing.
Filter fallback_filter(std::optional<std::string_view> directives, std::vector<std::string>& warnings);

// Colours of the file logger: only the style "always" turns them on.
bool file_colours(std::optional<std::string_view> style);

// Creates `log_dir`, empties `log_dir`/quillnest.log and logs to it (one
// write per record, appended); when any of that fails, or there is no
// folder, logs to standard error instead. Reads the filter and style
// variables and reports unreadable directives on standard error. True when
// the file is in use.
bool install_logging(const std::optional<std::string>& log_dir);

}  // namespace quillnest::log
