/*
 * Checks how the app's data, config, log and documents folders are derived from HOME, two XDG
 * variables and the user-dirs.dirs file. The fixture points HOME at a scratch directory and clears
 * both variables before a test body runs, so results don't depend on the machine's own settings.
 * Environment variables belong to the whole process, so the old values are kept in the fixture and
 * put back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "platform/folders.hpp"

namespace quillnest::platform {
namespace {

// Each case starts from a home of its own with no XDG variables set.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    home_ = std::filesystem::temp_directory_path() / ("qn-folders-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_ / ".config");
    saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home_.c_str(), 1);
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      // Only variables that were set are remembered, copied into a string before unsetenv can
      // invalidate the pointer.
      if (const char* s = std::getenv(v)) saved_[v] = s;
      unsetenv(v);
    }
  }
  void TearDown() override {
    setenv("HOME", saved_home_.c_str(), 1);
    for (auto& [k, v] : saved_) setenv(k.c_str(), v.c_str(), 1);
    std::filesystem::remove_all(home_);
  }
  // Each call truncates the file, so one case replaces the last; the temporary stream closes at
  // the end of the statement, before the folder is looked up.
  void user_dirs(const std::string& text) { std::ofstream(home_ / ".config/user-dirs.dirs") << text; }

  std::filesystem::path home_;
  std::string saved_home_;
  std::map<std::string, std::string> saved_;
};

TEST_F(FoldersTest, DefaultsUnderHome) {
  EXPECT_EQ(local_app_dir(), home_.string() + "/.local/share/com.quillnest.desktop");
  EXPECT_EQ(roaming_app_dir(), home_.string() + "/.config/com.quillnest.desktop");
  EXPECT_EQ(log_dir(), home_.string() + "/.local/share/com.quillnest.desktop/logs");
  EXPECT_EQ(documents_dir(), home_.string() + "/Documents");
}

TEST_F(FoldersTest, XdgVariablesCountOnlyWhenAbsolute) {
  setenv("XDG_DATA_HOME", "/data", 1);
  // A relative value is passed over as if unset, so the config folder falls back to .config under
  // HOME.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(local_app_dir(), "/data/com.quillnest.desktop");
  EXPECT_EQ(roaming_app_dir(), home_.string() + "/.config/com.quillnest.desktop");
}

TEST_F(FoldersTest, DocumentsFromUserDirs) {
  struct Case {
    const char* file;
    std::string expected;
  };
  // "$HOME" is expanded and a trailing slash dropped ("/srv/docs/" gives "/srv/docs"); a relative
  // value or a missing documents entry gives Documents under HOME.
  const Case cases[] = {
      {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\n", home_.string() + "/文档"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=relative\n", home_.string() + "/Documents"},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", home_.string() + "/Documents"},
  };
  for (const Case& c : cases) {
    user_dirs(c.file);
    EXPECT_EQ(documents_dir(), c.expected) << c.file;
  }
}

TEST_F(FoldersTest, UnusableHomeIsAnUnknownPath) {
  setenv("HOME", "not/absolute", 1);
  EXPECT_EQ(documents_dir(), std::nullopt);
  EXPECT_EQ(local_app_dir(), std::nullopt);
  unsetenv("HOME");
  EXPECT_EQ(roaming_app_dir(), std::nullopt);
}

}  // namespace
}  // namespace quillnest::platform
