// Reading a provider's streamed answer (server-sent events) into text pieces.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quillnest::ai {

class SseTokenReader {
 public:
  // Anthropic's events carry the text elsewhere than the chat-completions ones.
  explicit SseTokenReader(bool anthropic) : anthropic_(anthropic) {}

  // Takes the next bytes of the body, split anywhere (inside a line or a
  // UTF-8 sequence); hands each non-empty piece of a complete line to
  // `on_piece`. Once a "[DONE]" line is read the stream is over and the
  // rest is ignored; an unfinished last line is never read.
  void feed(std::string_view bytes, const std::function<void(std::string)>& on_piece);
  bool done() const { return done_; }

 private:
  void line(std::string_view line, const std::function<void(std::string)>& on_piece);

  bool anthropic_;
  bool done_ = false;
  std::string pending_;  // the unfinished line
};

}  // namespace quillnest::ai
