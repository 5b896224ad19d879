/*
 * Runs a JavaScript test file through node and passes only if that run does, skipping where node
 * is missing. The child's combined output becomes the failure message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillnest::shell {
namespace {

// The script's own tests run under node's test runner in a page stand-in.
TEST(DialogStartScript, AlertAndConfirmInAPage) {
  if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  std::filesystem::path tests = std::filesystem::path(QUILLNEST_SHELL_TESTS_DIR) / "dialog_start.test.mjs";
  std::string command = "node --test '" + tests.string() + "' 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string report;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, out)) report.append(buf, n);
  int status = ::pclose(out);
  EXPECT_EQ(status, 0) << report;
  // The summary must also report zero failures, so exit status alone is not enough.
  EXPECT_NE(report.find("# fail 0"), std::string::npos) << report;
}

}  // namespace
}  // namespace quillnest::shell
