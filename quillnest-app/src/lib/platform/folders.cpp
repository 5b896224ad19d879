#include "platform/folders.hpp"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace quillnest::platform {

namespace {

std::optional<std::string> home_dir() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return std::nullopt;
  return std::string(home);
}

// An XDG variable counts only when it holds an absolute path.
std::optional<std::string> base_dir(const char* variable, const char* fallback_under_home) {
  const char* v = std::getenv(variable);
  if (v && v[0] == '/') return std::string(v);
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home + "/" + fallback_under_home;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: a quoted path that is
// absolute or starts with "$HOME/".
std::optional<std::string> user_dirs_documents(const std::string& home) {
  auto config = base_dir("XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  std::ifstream in(*config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = line;
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    if (l.substr(0, key.size()) != key) continue;
    l.remove_prefix(key.size());
    if (l.size() < 2 || l.front() != '"') return std::nullopt;
    size_t close = l.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view value = l.substr(1, close - 1);
    std::string out;
    if (value.substr(0, 5) == "$HOME") {
      out = home + std::string(value.substr(5));
    } else if (!value.empty() && value.front() == '/') {
      out = std::string(value);
    } else {
      return std::nullopt;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> local_app_dir() {
  auto base = base_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return *base + "/" + kAppIdentifier;
}

std::optional<std::string> roaming_app_dir() {
  auto base = base_dir("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base + "/" + kAppIdentifier;
}

std::optional<std::string> documents_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  if (auto docs = user_dirs_documents(*home)) return docs;
  return *home + "/Documents";
}

std::optional<std::string> log_dir() {
  auto local = local_app_dir();
  if (!local) return std::nullopt;
  return *local + "/logs";
}

}  // namespace quillnest::platform
