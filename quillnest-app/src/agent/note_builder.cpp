/*
 * Assembles a note's Markdown in one buffer whose front is kept free for the title. text,
 * tool_call and tool_result append blocks that each end in a line feed, and last_heading_ decides
 * whether a text continues the current section or opens a new one. finish fills in the title and
 * returns a view into the buffer.
 */
#include "agent/note_builder.hpp"

#include "vault/white_space.hpp"

namespace quillnest::agent {

namespace {

// "# " + a title of at most 30 characters of up to 4 bytes + "\n\n".
constexpr std::size_t kTitleRoom = 2 + 30 * 4 + 2;

constexpr std::string_view kContextOpen = "<environment_context>";
constexpr std::string_view kContextClose = "</environment_context>";

}  // namespace

std::string clean_message_text(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t at = 0;
  for (;;) {
    std::size_t open = text.find(kContextOpen, at);
    // The first closing tag after an opening one ends the span, even if another opening tag lies
    // between.
    std::size_t close = open == std::string_view::npos ? open : text.find(kContextClose, open + kContextOpen.size());
    if (close == std::string_view::npos) break;  // an opening tag left open stays, with all after it
    kept.append(text.substr(at, open - at));
    at = close + kContextClose.size();
  }
  kept.append(text.substr(at));

  std::string out;
  out.reserve(kept.size());
  std::size_t run = 0;
  for (char c : kept) {
    // Done after the blocks are removed, since that can join the line feeds around them:
    // "a\n\n\n\nb" becomes "a\n\nb".
    run = c == '\n' ? run + 1 : 0;
    if (run <= 2) out += c;
  }
  std::string_view trimmed = vault::trim_white_space(out);
  return std::string(trimmed);
}

NoteBuilder::NoteBuilder(std::size_t expected_bytes) {
  buffer_.reserve(kTitleRoom + expected_bytes);
  buffer_.assign(kTitleRoom, '\n');
}

bool NoteBuilder::ends_with_blank_line() const {
  // An empty body follows the title line and its blank line.
  return buffer_.size() == kTitleRoom || std::string_view(buffer_).ends_with("\n\n");
}

void NoteBuilder::text(std::string_view heading, std::string_view text) {
  std::string cleaned = clean_message_text(text);
  if (cleaned.empty()) return;
  if (heading == last_heading_) {
    // The previous block ended its line, so one more line feed makes the blank line between
    // paragraphs.
    buffer_ += '\n';
  } else {
    if (!ends_with_blank_line()) buffer_ += '\n';
    buffer_.append(heading).append("\n\n");
    // Only a view is kept, so the heading's characters must outlive the builder, as the two
    // constants do.
    last_heading_ = heading;
  }
  buffer_.append(cleaned).push_back('\n');
}

void NoteBuilder::tool_call(std::string_view tool, std::string_view summary) {
  buffer_.append("\n▸ ").append(tool).append(": ").append(summary).push_back('\n');
}

void NoteBuilder::tool_result(std::string_view text) {
  // Every line gets its own mark: "a\nb" becomes "> a" and "> b", after a blank line that
  // separates the quote.
  buffer_.append("\n> ");
  for (char c : text) {
    if (c == '\n')
      buffer_.append("\n> ");
    else
      buffer_ += c;
  }
  buffer_ += '\n';
  last_heading_ = {};
}

std::string_view NoteBuilder::finish(std::string_view file_title) {
  std::string head = "# " + std::string(file_title) + "\n\n";
  // A title beyond the reserved room still works, at the cost of shifting the body.
  if (head.size() > kTitleRoom) {
    buffer_.replace(0, kTitleRoom, head);
    return buffer_;
  }
  // The head is set flush against the body and the unused front is cut from the view: "# Plan\n\n"
  // has 8 bytes, so with 124 reserved it starts at 116.
  std::size_t start = kTitleRoom - head.size();
  buffer_.replace(start, head.size(), head);
  return std::string_view(buffer_).substr(start);
}

}  // namespace quillnest::agent
