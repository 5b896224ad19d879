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
// retries, is written as plain text and the grammar starts afresh after it;
// once the block's time budget is spent, the rest of the block is plain.
inline constexpr std::size_t kMaxHighlightedLineBytes = 20'000;

// Opens the span of one scope: "<span class=\"tok-keyword tok-control\">".
void append_span_open(std::string& html, std::string_view class_prefix, std::string_view scope);

class ClassedHtmlGenerator {
 public:
  // Appends the HTML to `html`, which outlives the generator. The limits'
  // time budget starts now. Throws std::runtime_error when the syntax's
  // grammar cannot be linked.
  ClassedHtmlGenerator(const SyntaxSet& syntaxes, const SyntaxDefinition& syntax, std::string_view class_prefix,
                       std::string& html, const SearchLimits& limits = {});

  // Feeds one line with its line feed (the last line may lack one). Throws
  // std::runtime_error when a grammar pattern is invalid.
  void feed_line(std::string_view line);
  // Feeds text of any number of lines; once the budget is spent, the rest
  // is written plain in one piece.
  void feed_lines(std::string_view text);
  // Closes every open span.
  void finish();
  // The time budget ran out: what was fed since was written plain.
  bool ran_out_of_time() const { return out_of_time_; }

 private:
  void write_tokens(std::string_view line);
  // Text with the root scopes alone, the grammar starting afresh after it.
  void write_plain(std::string_view text);
  void write_token(const ScopeList* scopes, std::string_view text);
  bool writing_spent_the_budget();
  void open_span(std::string_view scope);

  Tokenizer tokenizer_;
  std::string prefix_;
  std::string& html_;
  bool out_of_time_ = false;
  std::size_t next_budget_check_;
  std::vector<Token> tokens_;
  // The scopes of the spans open, outermost first: the last token's scopes.
  std::vector<const ScopeList*> open_;
  std::vector<const ScopeList*> deeper_;
};

}  // namespace quillnest::render
