// The four assistants whose conversation logs are captured, and the walk
// that finds their conversation files below the home folder.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::agent {

struct AgentSource {
  std::string_view key;
  std::string_view name;  // display name, also the note folder's name
  std::string_view dir;   // relative to the home folder
};

// In this order: listing, status and the history import follow it.
inline constexpr std::array<AgentSource, 4> kAgentSources{{
    {"claude", "Claude Code", ".claude/projects"},
    {"qoder", "Qoder", ".qoder-cn/projects"},
    {"openclaw", "OpenClaw", ".openclaw/agents"},
    {"codex", "Codex", ".codex/sessions"},
}};

// What the walk read of a file's metadata (links followed).
struct FileFacts {
  std::uint64_t size;
  std::chrono::system_clock::time_point modified;
};

struct ConversationFile {
  std::string path;  // as the walk joined it: the capture store's keys derive from it
  const AgentSource* source;
  std::optional<FileFacts> facts;  // none when the metadata could not be read
};

// $HOME ("/" when unset, the value unchanged otherwise, even when empty)
// joined with `dir`; read anew at every call.
std::string agent_source_dir(std::string_view dir);

// The folder exists and is a directory (links followed).
bool source_folder_ready(const std::string& folder);

// How far one walk goes: far beyond any assistant's own layout (Codex nests
// four folders deep), and small enough that a pass stays quick when a link
// leads somewhere huge.
struct WalkBounds {
  std::size_t depth = 24;
  std::size_t entries = 100'000;
};

// Appends every file below `folder` whose name ends in ".jsonl" (exact
// case; a name whose only dot leads has no extension), depth-first in the
// listing's order; a sub-folder's files come before the entries listed
// after it. Every entry's metadata is read once. Links are followed; a link back to a folder on the current
// descent path is not entered again. Folders past the depth bound are not
// entered, and the walk ends after the entry bound (a link to "/" must not
// walk the whole disk); the first bound reached in a run is logged.
// Unreadable folders and entries are passed over; nothing is reported.
void collect_session_files(const std::string& folder, const AgentSource& source, std::vector<ConversationFile>& out,
                           WalkBounds bounds = {});

// The conversation files of every source whose folder is present, in the
// table's order.
void list_agent_sessions(std::vector<ConversationFile>& out);

}  // namespace quillnest::agent
