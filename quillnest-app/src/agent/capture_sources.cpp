/*
 * Finds the conversation logs below each assistant's folder. list_agent_sessions goes through the
 * source table and starts one Walk per folder present; Walk recurses depth-first and appends to
 * the caller's list. The entry count and stop flag belong to a single walk, so each source gets
 * the full bounds, while the flag for the logged warning is shared by the whole process.
 */
#include "agent/capture_sources.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <utility>

#include "log/log.hpp"
#include "vault/paths.hpp"

namespace quillnest::agent {

namespace {

std::atomic<bool> g_bound_logged{false};

// The last dot decides: "a.jsonl" matches, "a.jsonl.bak" and ".jsonl" do not.
bool is_conversation_name(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "jsonl";
}

std::optional<FileFacts> facts_of(const struct stat& st) {
  using namespace std::chrono;
  auto modified = system_clock::time_point(
      duration_cast<system_clock::duration>(seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
  return FileFacts{static_cast<std::uint64_t>(st.st_size), modified};
}

class Walk {
 public:
  Walk(const AgentSource& source, std::vector<ConversationFile>& out, WalkBounds bounds)
      : source_(source), out_(out), bounds_(bounds) {}

  void folder(const std::string& path, const struct stat& self);

 private:
  void bound_reached(const std::string& where) {
    if (!g_bound_logged.exchange(true))
      log::warn(log::kAgentTarget, "对话目录过深或过大，只收集了前面部分: " + vault::path_to_string_lossy(where));
  }

  bool on_descent(const struct stat& st) const {
    // Inode numbers are unique only within one file system, so the device has to match as well.
    for (const auto& [dev, ino] : descent_)
      if (dev == st.st_dev && ino == st.st_ino) return true;
    return false;
  }

  // Every listed file keeps a pointer to this source, which must therefore outlive the list; the
  // table's entries do.
  const AgentSource& source_;
  std::vector<ConversationFile>& out_;
  WalkBounds bounds_;
  std::vector<std::pair<dev_t, ino_t>> descent_;  // the folders from the walk's start to here
  std::size_t entries_ = 0;
  bool stopped_ = false;
};

void Walk::folder(const std::string& path, const struct stat& self) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return;
  descent_.emplace_back(self.st_dev, self.st_ino);
  while (!stopped_) {
    const struct dirent* entry = ::readdir(dir);
    if (!entry) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // All entries count, not just conversation files, and sub-folders add to the same total.
    if (++entries_ > bounds_.entries) {
      // The flag also ends the loops of the folders further up, which resume once this call
      // returns.
      stopped_ = true;
      bound_reached(path);
      break;
    }
    std::string child = vault::join_path(path, name);
    struct stat st;
    // Flag 0 follows links, so a linked folder shows up as a directory and a linked file with its
    // target's size.
    bool known = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0;
    if (!known || !S_ISDIR(st.st_mode)) {
      // A file without readable metadata is listed all the same: a capture pass skips it, but the
      // switch can still record it as history.
      if (is_conversation_name(name)) out_.push_back({std::move(child), &source_, known ? facts_of(st) : std::nullopt});
    } else if (on_descent(st)) {
      continue;  // a link back up: its files are being listed already
    } else if (descent_.size() >= bounds_.depth) {
      // descent_ includes the starting folder, so a depth of 24 means that folder and at most 23
      // levels below it. As each level keeps its directory open, this also limits the descriptors
      // in use.
      bound_reached(child);
    } else {
      folder(child, st);
    }
  }
  // Only the folders above are remembered, so a folder linked from two siblings is listed under
  // both paths.
  descent_.pop_back();
  ::closedir(dir);
}

}  // namespace

std::string agent_source_dir(std::string_view dir) {
  const char* home = std::getenv("HOME");
  return vault::join_path(home ? home : "/", dir);
}

bool source_folder_ready(const std::string& folder) {
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void collect_session_files(const std::string& folder, const AgentSource& source, std::vector<ConversationFile>& out,
                           WalkBounds bounds) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return;
  Walk(source, out, bounds).folder(folder, st);
}

void list_agent_sessions(std::vector<ConversationFile>& out) {
  for (const AgentSource& source : kAgentSources) {
    std::string folder = agent_source_dir(source.dir);
    if (source_folder_ready(folder)) collect_session_files(folder, source, out);
  }
}

}  // namespace quillnest::agent
