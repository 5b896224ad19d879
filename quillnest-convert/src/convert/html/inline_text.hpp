// The Markdown of one run of inline content (a paragraph, a heading, a
// cell, the text of a link): HTML white space collapsed, text escaped,
// markup appended as it is.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::convert {

class InlineText {
 public:
  // `single_line`: line breaks become spaces (headings, table cells).
  explicit InlineText(bool single_line = false, bool line_start = true)
      : single_line_(single_line), line_start_(line_start) {}

  // Text of the page: runs of white space become one space, dropped at the
  // start and end of a line, and between two East Asian characters when
  // the run held a line break (as the CSS text rules have it).
  void add_text(std::string_view text);
  // Markdown that is already written (emphasis markers, a link).
  void add_markup(std::string_view markdown);
  // A pending space before whatever comes next.
  void add_space() { space_ = true; }
  // What came last is a word of its own: text that follows with a letter
  // begins another word.
  void end_word() { word_end_ = true; }
  // The content so far ends with a letter that a word set against it
  // would run into.
  bool ends_with_letter() const;
  // A line break; answers true when one is pending already, which the
  // caller may read as the end of a paragraph. Breaks at the end vanish.
  bool add_break();

  bool empty() const { return text_.empty(); }
  bool single_line() const { return single_line_; }
  // The content began, or ended, with white space that was collapsed away.
  bool leading_space() const { return leading_space_; }
  bool trailing_space() const { return space_; }
  // The Markdown so far; the object starts afresh.
  std::string take();

 private:
  void before_content(std::string_view content);

  std::string text_;
  bool single_line_;
  bool line_start_;
  bool space_ = false;
  bool space_had_newline_ = false;
  bool break_ = false;
  bool leading_space_ = false;
  bool word_end_ = false;
};

}  // namespace quillnest::convert
