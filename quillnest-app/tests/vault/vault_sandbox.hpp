// A temporary home for vault tests: HOME and the XDG folders point into a
// fresh folder that is removed afterwards; log lines are captured.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillnest::vault::testing {

class VaultSandbox : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The sandbox folder itself, and the workspace root a test chooses.
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& rel) const { return dir_ + "/" + rel; }
  // Points workspace.json at `root` (created) and answers it.
  std::string use_workspace(const std::string& root);
  std::string config_file() const;

  void write(const std::string& path, const std::string& contents);
  std::string read(const std::string& path);
  void make_dir(const std::string& path);
  void symlink(const std::string& target, const std::string& link);

  // The log lines written since SetUp, without their time stamps.
  std::vector<std::string> log_lines();

 private:
  std::string dir_;
};

// Runs `check` with the rights of an unprivileged user, so that permission
// bits apply even when the tests run as root (a forked child drops to
// "nobody"). Answers what `check` answered.
bool as_unprivileged_user(const std::function<bool()>& check);

}  // namespace quillnest::vault::testing
