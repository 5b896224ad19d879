// The pieces of a conversation log that become text of its note: message
// parts, tool results, tool call summaries and the note's file title.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace quillnest::agent {

inline constexpr std::size_t kToolResultLimit = 2000;
inline constexpr std::size_t kToolSummaryLimit = 120;

// `text` trimmed, cut after `limit` characters; a cut text ends in "…（截断）".
std::string truncate_chars(std::string_view text, std::size_t limit);

// A file-name-safe title from the conversation's title: at most 30
// characters, characters that file names refuse turned into "-", dots and
// then white space trimmed from both ends; "对话" when nothing is left.
std::string note_file_title(std::string_view title);

// A JSON string, or the "text" of a {"type":"text"} part; none otherwise.
std::optional<std::string_view> content_part_text(const json::Value& part);

// A tool result's content (a string, or an array of text parts, each
// followed by a line feed) trimmed and cut; none when absent or blank.
std::optional<std::string> tool_result_text(const json::Value* content);

// The one value that says what a tool call did (a command, a file, a
// question, else the first string value by key), cut; empty when the input
// is no object or holds no string.
std::string tool_input_summary(std::string_view tool, const json::Value* input);

}  // namespace quillnest::agent
