// A private home for one test: HOME and the XDG folders point into a fresh
// temporary folder, and the filter and style variables are unset; all are
// restored afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillnest::testing {

// Keeps an undo list for the process environment. Both set and unset first pass the name to
// remember, which stores the value from before this object's first change; the destructor puts
// those values back and then deletes the folder. The environment is shared by the whole process,
// so two overlapping objects must nest, and no other thread should read it during a change.
class Sandbox {
 public:
  Sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillnest-shell-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    set("HOME", root_.string());
    set("XDG_DATA_HOME", (root_ / "data").string());
    set("XDG_CONFIG_HOME", (root_ / "config").string());
    unset("QUILLNEST_LOG");
    unset("QUILLNEST_LOG_STYLE");
  }
  ~Sandbox() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      // A variable that did not exist before is removed again, not left behind as an empty string.
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
    // The overload taking an error_code does not throw on a failed delete; an exception leaving a
    // destructor would end the process.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path local_app_dir() const { return root_ / "data/com.quillnest.desktop"; }
  std::filesystem::path documents_dir() const { return root_ / "Documents"; }

  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  void remember(const std::string& name) {
    // The first record wins: when a test sets HOME again after the constructor did, the value from
    // outside the test is still the one restored.
    for (const auto& s : saved_)
      if (s.first == name) return;
    const char* v = std::getenv(name.c_str());
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }

  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace quillnest::testing
