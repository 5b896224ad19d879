#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.hpp"

namespace quillnest::log {
namespace {

constexpr std::time_t kLastSecondOfJanuary = 1738367999;  // 2025-01-31T23:59:59Z

TEST(LogFormat, HeaderPadsEachLevelToFiveCharacters) {
  struct Case {
    Level level;
    std::string_view target;
    std::string_view line;
  };
  const Case cases[] = {
      {Level::Error, kAppTarget, "[2025-01-31T23:59:59Z ERROR quillnest_app_lib] m\n"},
      {Level::Warn, kAgentTarget, "[2025-01-31T23:59:59Z WARN  quillnest_app_lib::agent] m\n"},
      {Level::Info, kAppTarget, "[2025-01-31T23:59:59Z INFO  quillnest_app_lib] m\n"},
      {Level::Debug, kVaultTarget, "[2025-01-31T23:59:59Z DEBUG quillnest_app_lib::vault] m\n"},
      {Level::Trace, "x", "[2025-01-31T23:59:59Z TRACE x] m\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_line(kLastSecondOfJanuary, c.level, c.target, "m", false), c.line);
}

TEST(LogFormat, TimeIsUtcToTheWholeSecond) {
  EXPECT_EQ(format_line(0, Level::Info, kAppTarget, "quillnest 启动", false),
            "[1970-01-01T00:00:00Z INFO  quillnest_app_lib] quillnest 启动\n");
}

TEST(LogFormat, ContinuationLinesAreIndentedByFour) {
  struct Case {
    std::string_view message;
    std::string_view body;
  };
  const Case cases[] = {
      {"a\nb", "a\n    b\n"},
      {"a\n\nb", "a\n    \n    b\n"},
      {"trailing\n", "trailing\n    \n"},
      {"crlf\r\nnext", "crlf\r\n    next\n"},
      {"", "\n"},
  };
  const std::string header = "[2025-01-31T23:59:59Z WARN  t] ";
  for (const Case& c : cases)
    EXPECT_EQ(format_line(kLastSecondOfJanuary, Level::Warn, "t", c.message, false), header + std::string(c.body));
}

TEST(LogFormat, ColoursWrapTheBracketsAndTheLevelOnly) {
  EXPECT_EQ(format_line(kLastSecondOfJanuary, Level::Error, "t", "m\nn", true),
            "\x1b[2m[\x1b[0m2025-01-31T23:59:59Z \x1b[31mERROR\x1b[0m t\x1b[2m]\x1b[0m m\n    n\n");
  EXPECT_EQ(format_line(kLastSecondOfJanuary, Level::Info, "t", "m", true),
            "\x1b[2m[\x1b[0m2025-01-31T23:59:59Z \x1b[32mINFO \x1b[0m t\x1b[2m]\x1b[0m m\n");
}

TEST(LogWrite, InstalledSinkGetsOneCallPerPassingRecord) {
  std::vector<std::string> lines;
  Filter filter;
  filter.set(std::nullopt, Level::Warn);
  install(std::move(filter), false, [&](std::string_view line) { lines.emplace_back(line); });
  info(kAppTarget, "dropped");
  warn(kAgentTarget, "kept\nsecond line");
  error(kAppTarget, "kept too");
  install(Filter{}, false, [](std::string_view) {});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(" WARN  quillnest_app_lib::agent] kept\n    second line\n")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" ERROR quillnest_app_lib] kept too\n")) << lines[1];
}

}  // namespace
}  // namespace quillnest::log
