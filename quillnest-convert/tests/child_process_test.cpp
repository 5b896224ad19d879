// The runner of helper programs: its time limit ends the whole process
// group, and the program sees only the environment it is given.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "convert/legacy/child_process.hpp"

namespace quillnest::convert {
namespace {

namespace fs = std::filesystem;

TEST(ChildProcess, TimeLimitKillsTheProcessGroup) {
  fs::path dir = fs::temp_directory_path() / ("quillnest-child-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string pid_file = (dir / "pid").string();
  // A shell stands in for a program that starts helpers of its own.
  auto t0 = std::chrono::steady_clock::now();
  ChildResult r = run_child({"/bin/sh", "-c", "sleep 30 & echo $! > \"$PID_FILE\"; wait"}, {"PID_FILE=" + pid_file},
                            std::chrono::milliseconds(500));
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(r.timed_out);
  EXPECT_LT(took, std::chrono::seconds(10));
  std::ifstream in(pid_file);
  pid_t helper = 0;
  in >> helper;
  ASSERT_GT(helper, 0);
  // The helper was killed with its group; once reaped by init it is gone.
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = kill(helper, 0) != 0 || !fs::exists("/proc/" + std::to_string(helper) + "/cmdline") ||
           std::ifstream("/proc/" + std::to_string(helper) + "/stat").peek() == EOF;
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(helper) + "/stat"), stat);
    gone = gone || stat.find(") Z") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
  fs::remove_all(dir);
}

TEST(ChildProcess, ExitCodeAndEnvironment) {
  ChildResult r = run_child({"/bin/sh", "-c", "test \"$ONLY\" = this && test -z \"$HOME\" && exit 3"}, {"ONLY=this"},
                            std::chrono::seconds(10));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(run_child({"/nonexistent/program"}, {}, std::chrono::seconds(10)).exit_code, 127);
}

}  // namespace
}  // namespace quillnest::convert
