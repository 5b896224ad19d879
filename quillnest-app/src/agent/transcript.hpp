// Reading one assistant's conversation log, line by line, into a note.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "agent/note_builder.hpp"

namespace quillnest::agent {

// The three log layouts: Claude Code and Qoder share one.
enum class TranscriptFormat { Claude, OpenClaw, Codex };

TranscriptFormat transcript_format(std::string_view source_key);

struct TranscriptSummary {
  // User and assistant records that added a text.
  std::uint64_t messages = 0;
  // The last non-blank title record's title (Claude format only), trimmed.
  std::string title;
};

// Reads every line of `log` (JSON lines; unreadable lines and records of
// other kinds are passed over) into `note`.
TranscriptSummary read_transcript(std::string_view log, TranscriptFormat format, NoteBuilder& note);

}  // namespace quillnest::agent
