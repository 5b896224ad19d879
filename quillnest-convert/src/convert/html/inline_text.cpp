#include "convert/html/inline_text.hpp"

#include <utility>

#include "convert/markdown/markdown_text.hpp"
#include "convert/markdown/script_text.hpp"
#include "text/utf8.hpp"

namespace quillnest::convert {

namespace {

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Wide characters of scripts written without spaces between words.
bool is_east_asian(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFF);
}

}  // namespace

// The last character written, which the content's East Asian check and
// a word set against it read, is the text's own last one: escapes and
// spaces only ever go before content.
void InlineText::before_content(std::string_view content) {
  if (break_) {
    text_ += "\\\n";
    line_start_ = true;
    break_ = false;
    space_ = false;
  }
  if (space_) {
    if (text_.empty()) {
      leading_space_ = true;
    } else if (!line_start_ && !(space_had_newline_ && is_east_asian(text::last_code_point(text_)) &&
                                 is_east_asian(text::first_code_point(content)))) {
      text_ += ' ';
    }
  }
  space_ = false;
  space_had_newline_ = false;
}

void InlineText::add_text(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (is_html_space(text[i])) {
      space_ = true;
      if (text[i] == '\n' || text[i] == '\r') space_had_newline_ = true;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !is_html_space(text[end])) ++end;
    std::string_view word = text.substr(i, end - i);
    if (std::exchange(word_end_, false) && starts_with_letter(word)) space_ = true;
    before_content(word);
    append_escaped(text_, word, line_start_);
    line_start_ = false;
    i = end;
  }
}

bool InlineText::ends_with_letter() const { return convert::ends_with_letter(text_); }

void InlineText::add_markup(std::string_view markdown) {
  if (markdown.empty()) return;
  word_end_ = false;
  before_content(markdown);
  text_ += markdown;
  line_start_ = false;
}

bool InlineText::add_break() {
  if (single_line_) {
    space_ = true;
    return false;
  }
  if (text_.empty()) return false;
  bool pending = break_;
  break_ = true;
  return pending;
}

std::string InlineText::take() {
  std::string out;
  out.swap(text_);
  line_start_ = true;
  space_ = false;
  space_had_newline_ = false;
  break_ = false;
  leading_space_ = false;
  word_end_ = false;
  return out;
}

}  // namespace quillnest::convert
