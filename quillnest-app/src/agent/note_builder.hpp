// The Markdown of a captured conversation, built while the log is read: a
// section per run of one role's texts, tool calls as lines, tool results
// quoted. The title comes last (the log may name it on its last line) and
// goes in front without copying the body.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillnest::agent {

inline constexpr std::string_view kUserHeading = "## 用户";
inline constexpr std::string_view kAssistantHeading = "## Claude";

class NoteBuilder {
 public:
  // `expected_bytes` sizes the buffer (untouched room costs no memory).
  explicit NoteBuilder(std::size_t expected_bytes = 0);

  // A message text under `heading` (one of the two above); environment
  // context blocks are dropped, blank-line runs shortened, ends trimmed.
  // A blank text adds nothing.
  void text(std::string_view heading, std::string_view text);
  // "▸ {tool}: {summary}" on a line of its own, within the section.
  void tool_call(std::string_view tool, std::string_view summary);
  // A quoted block; the next text repeats its heading.
  void tool_result(std::string_view text);

  // The whole note: "# {file_title}", a blank line, then the body. Called
  // once, last; the view lives as long as the builder.
  std::string_view finish(std::string_view file_title);

 private:
  bool ends_with_blank_line() const;

  std::string buffer_;  // room for the title line, then the body
  std::string_view last_heading_;
};

// `text` without its "<environment_context>…</environment_context>" spans,
// with runs of line feeds cut to two, trimmed.
std::string clean_message_text(std::string_view text);

}  // namespace quillnest::agent
