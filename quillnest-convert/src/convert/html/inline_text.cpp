#include "convert/html/inline_text.hpp"

#include "convert/markdown/markdown_text.hpp"

namespace quillnest::convert {

namespace {

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Of well-formed UTF-8, as the HTML parser gives it.
char32_t first_code_point(std::string_view s) {
  auto b = static_cast<unsigned char>(s[0]);
  size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (length > s.size()) return 0xFFFD;
  if (length == 1) return b;
  char32_t cp = b & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

char32_t last_code_point(std::string_view s) {
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return first_code_point(s.substr(i));
}

// Wide characters of scripts written without spaces between words.
bool is_east_asian(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFF);
}

}  // namespace

void InlineText::before_content(char32_t first) {
  if (break_) {
    text_ += "\\\n";
    line_start_ = true;
    break_ = false;
    space_ = false;
  }
  if (space_) {
    if (text_.empty()) {
      leading_space_ = true;
    } else if (!line_start_ && !(space_had_newline_ && is_east_asian(last_) && is_east_asian(first))) {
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
    before_content(first_code_point(word));
    append_escaped(text_, word, line_start_);
    line_start_ = false;
    last_ = last_code_point(word);
    i = end;
  }
}

void InlineText::add_markup(std::string_view markdown) {
  if (markdown.empty()) return;
  before_content(first_code_point(markdown));
  text_ += markdown;
  line_start_ = false;
  last_ = last_code_point(markdown);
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
  last_ = 0;
  return out;
}

}  // namespace quillnest::convert
