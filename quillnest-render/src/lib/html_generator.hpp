#pragma once
// Class-tagged HTML for one syntax: nested spans, one per scope, whose class
// names are the scope's dot-separated words behind a prefix
// ("keyword.control.c" -> "tok-keyword tok-control tok-c").

#include <string>
#include <string_view>
#include <vector>

#include "syntax_set.hpp"
#include "tokenizer.hpp"

namespace quillnest::render {

// Work bounds: a line longer than this, or one whose search runs out of
// retries, is written as plain text and the grammar starts afresh after it.
inline constexpr std::size_t kMaxHighlightedLineBytes = 20'000;

class ClassedHtmlGenerator {
 public:
  // Throws std::runtime_error when the syntax's grammar cannot be linked.
  ClassedHtmlGenerator(const SyntaxSet& syntaxes, const SyntaxDefinition& syntax, std::string_view class_prefix,
                       SearchLimits limits = {});

  // Feeds one line with its line feed (the last line may lack one). Throws
  // std::runtime_error when a grammar pattern is invalid.
  void feed_line(std::string_view line);
  // The HTML of every line fed, with all spans closed.
  std::string finish();

 private:
  void write_tokens(std::string_view line);
  void open_span(std::string_view scope);

  Tokenizer tokenizer_;
  std::string prefix_;
  std::string html_;
  std::vector<Token> tokens_;
  std::vector<std::string_view> open_;
  std::vector<std::string_view> path_;
};

// HTML text escaping for element content and double-quoted attributes.
void append_escaped(std::string& out, std::string_view text);

}  // namespace quillnest::render
