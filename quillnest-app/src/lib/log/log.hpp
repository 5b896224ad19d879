// The program's logger: one line per record, "[time LEVEL target] message".
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::log {

enum class Level { Off = 0, Error, Warn, Info, Debug, Trace };

inline constexpr std::string_view kAppTarget = "quillnest_app_lib";
inline constexpr std::string_view kVaultTarget = "quillnest_app_lib::vault";
inline constexpr std::string_view kAgentTarget = "quillnest_app_lib::agent";

// Environment variables that adjust the logger.
inline constexpr const char* kFilterVariable = "QUILLNEST_LOG";
inline constexpr const char* kStyleVariable = "QUILLNEST_LOG_STYLE";

struct Directive {
  std::optional<std::string> target;  // none: the default level
  Level level;
};

// Which records pass: the longest directive whose target prefixes the
// record's target decides, else the default directive; an optional pattern
// the message must match.
struct Filter {
  std::vector<Directive> directives;
  std::optional<std::regex> pattern;

  // Replaces a directive for the same target, keeping one per target.
  void set(std::optional<std::string> target, Level level);
  Level level_for(std::string_view target) const;
  bool passes(Level level, std::string_view target, std::string_view message) const;
};

// Applies a directive list ("info,quillnest_app_lib::vault=debug/regex")
// on top of `filter`. Unreadable directives are skipped; each reason is
// appended to `warnings`.
void apply_directives(Filter& filter, std::string_view list, std::vector<std::string>& warnings);

// One formatted record, line break included.
std::string format_line(std::time_t when, Level level, std::string_view target, std::string_view message,
                        bool color);

using Sink = std::function<void(std::string_view line)>;

// Installs the process-wide logger. Records before installation are dropped.
void install(Filter filter, bool color, Sink sink);

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) { write(Level::Error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::Info, target, message); }
inline void debug(std::string_view target, std::string_view message) { write(Level::Debug, target, message); }

}  // namespace quillnest::log
