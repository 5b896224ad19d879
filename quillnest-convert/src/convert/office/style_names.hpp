// What the names of styles and fonts of office documents tell about their
// text, the same for Word and OpenDocument files: the usual names of code,
// quote and heading styles, in any language's spelling the programs write
// for them internally.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::convert {

// Lower case without spaces, underscores or OpenDocument's "_20_" for a
// space: "Heading_20_1" and "heading 1" both become "heading1".
std::string style_key(std::string_view name);

bool is_monospace_font(std::string_view family);
// Paragraph styles of code blocks ("Code", "HTML Preformatted", ...).
bool is_code_paragraph_style(std::string_view name);
// Character styles of inline code ("HTML Code", "Source Text", ...).
bool is_code_character_style(std::string_view name);
bool is_quote_style(std::string_view name);
// 1 to 9 for "Heading 1" to "Heading 9", 1 for "Title"; 0 otherwise.
int heading_level_of_style(std::string_view name);

// What a paragraph style makes of its paragraphs, through the styles it
// is based on, added style by style from its own: the first that has an
// outline level (0 to 8 a heading, 9 and more body text) or a heading's
// name gives the heading level; any one of code or quotes makes it one.
struct StyleChain {
  int heading = 0;  // 1 to 9, 0 for none
  bool code = false;
  bool quote = false;

  // `outline` below 0 for none.
  void add(std::string_view name, int outline);

 private:
  bool heading_known_ = false;
};

}  // namespace quillnest::convert
