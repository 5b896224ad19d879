// One conversation log turned into one note under AgentChat/{source}/{date}.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "agent/capture_sources.hpp"

namespace quillnest::agent {

struct NoteOutcome {
  std::optional<std::string> note;  // the note's path relative to the root
  std::string error;                // why there is none
};

// Reads the whole log at `log_path` in its source's format and, when it
// holds at least two messages, writes the note (folders created, a link at
// the note's name never written through, a folder on the way that links out
// of the workspace refused with "越权路径: {}") and logs it. Converting an
// unchanged log again rewrites the same note; a different conversation
// whose note would take the same name gets the next free " 2", " 3", ….
NoteOutcome session_to_note(const std::string& log_path, const std::string& root, const AgentSource& source);

// session_to_note for the background callers, which drop its error text:
// the note, or none. Nothing escapes it; an unexpected failure (out of
// memory) is logged as a warning.
std::optional<std::string> capture_note(const std::string& log_path, const std::string& root,
                                        const AgentSource& source);

// The note's date folder "YYYY-MM-DD" and time "hhmmss": the log's
// modification time at UTC+8; a time before 1970 counts as 1970.
struct NoteTime {
  std::string date;
  std::string time;
};
NoteTime note_time(std::optional<std::time_t> modified);

}  // namespace quillnest::agent
