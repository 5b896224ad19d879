#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.hpp"
#include "log/log_setup.hpp"

namespace quillnest::log {
namespace {

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
  bool passes;
};

void expect_records(const Filter& filter, std::string_view directives, std::vector<Record> records) {
  for (const Record& r : records) {
    EXPECT_EQ(filter.passes(r.level, r.target, r.message), r.passes)
        << "directives \"" << directives << "\", target " << r.target << ", level " << static_cast<int>(r.level)
        << ", message " << r.message;
  }
}

TEST(LogFilter, FileFilterStartsAtInfoAndTakesTheVariableOnTop) {
  struct Case {
    std::optional<std::string_view> directives;
    std::vector<Record> records;
  };
  const Case cases[] = {
      {std::nullopt,
       {{Level::Info, kAppTarget, "m", true}, {Level::Debug, kAppTarget, "m", false}, {Level::Error, "x", "m", true}}},
      {"", {{Level::Info, kAppTarget, "m", true}, {Level::Debug, kAppTarget, "m", false}}},
      {"debug", {{Level::Debug, kAppTarget, "m", true}, {Level::Trace, kAppTarget, "m", false}}},
      {"OFF", {{Level::Error, kAppTarget, "m", false}}},
      {"quillnest_app_lib=warn",
       {{Level::Info, kAppTarget, "quillnest 启动", false},
        {Level::Warn, kAgentTarget, "m", true},
        {Level::Info, "other", "m", true}}},
      // The longest target prefix decides, wherever it stands in the list.
      {"quillnest_app_lib::vault=trace,quillnest_app_lib=error",
       {{Level::Trace, kVaultTarget, "m", true},
        {Level::Warn, kAgentTarget, "m", false},
        {Level::Trace, "quillnest_app_lib::vaults", "m", true}}},
      // Prefixes are plain text, not path segments.
      {"quillnest_app_lib::va=debug", {{Level::Debug, kVaultTarget, "m", true}}},
      // A later directive for the same target replaces the earlier one.
      {"debug,warn, quillnest_app_lib::agent = debug ,quillnest_app_lib::agent=error",
       {{Level::Info, kAppTarget, "m", false}, {Level::Warn, kAgentTarget, "m", false}}},
      // A bare target admits every level of it.
      {"quillnest_app_lib::agent", {{Level::Trace, kAgentTarget, "m", true}, {Level::Debug, kAppTarget, "m", false}}},
      {"info/^imp", {{Level::Info, kAppTarget, "important", true}, {Level::Info, kAppTarget, "not important", false}}},
      {"/a,b", {{Level::Info, kAppTarget, "x a,b", true}, {Level::Info, kAppTarget, "a", false}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    Filter filter = file_filter(c.directives, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    expect_records(filter, c.directives.value_or("(unset)"), c.records);
  }
}

TEST(LogFilter, FallbackKeepsOnlyErrorsUnlessTheVariableSaysOtherwise) {
  struct Case {
    std::optional<std::string_view> directives;
    std::vector<Record> records;
  };
  const Case cases[] = {
      {std::nullopt, {{Level::Error, kAppTarget, "m", true}, {Level::Warn, kAppTarget, "m", false}}},
      {"nonsense=level", {{Level::Error, kAppTarget, "m", true}, {Level::Warn, kAppTarget, "m", false}}},
      {"info", {{Level::Info, kAppTarget, "m", true}, {Level::Debug, kAppTarget, "m", false}}},
      {"quillnest_app_lib::vault=debug",
       {{Level::Debug, kVaultTarget, "m", true}, {Level::Error, kAppTarget, "m", false}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    expect_records(fallback_filter(c.directives, warnings), c.directives.value_or("(unset)"), c.records);
  }
}

TEST(LogFilter, UnreadableDirectivesAreSkippedWithTheirReason) {
  struct Case {
    std::string_view directives;
    std::vector<std::string> warnings;
    std::vector<Record> records;
  };
  const Case cases[] = {
      {"quillnest_app_lib=loud,debug",
       {"invalid logging spec 'quillnest_app_lib=loud'"},
       {{Level::Debug, kAppTarget, "m", true}}},
      {"a=b=c", {"invalid logging spec 'a=b=c'"}, {{Level::Info, "a", "m", true}}},
      {"=debug,x=", {"invalid logging spec '=debug'", "invalid logging spec 'x='"}, {{Level::Debug, "x", "m", false}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    Filter filter = file_filter(c.directives, warnings);
    EXPECT_EQ(warnings, c.warnings) << c.directives;
    expect_records(filter, c.directives, c.records);
  }
}

TEST(LogFilter, AnUnreadablePatternIsDroppedAndTheDirectivesStay) {
  std::vector<std::string> warnings;
  Filter filter = file_filter("warn/(", warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("invalid regex filter - ")) << warnings[0];
  expect_records(filter, "warn/(", {{Level::Warn, kAppTarget, "m", true}, {Level::Info, kAppTarget, "m", false}});
}

TEST(LogFilter, OnlyTheStyleAlwaysColoursTheFile) {
  EXPECT_TRUE(file_colours("always"));
  for (std::optional<std::string_view> style :
       {std::optional<std::string_view>(), std::optional<std::string_view>(""),
        std::optional<std::string_view>("never"), std::optional<std::string_view>("auto"),
        std::optional<std::string_view>("Always")})
    EXPECT_FALSE(file_colours(style)) << style.value_or("(unset)");
}

}  // namespace
}  // namespace quillnest::log
