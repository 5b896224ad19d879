#pragma once

namespace quillnest::md {

// Parser and renderer settings of one document, fixed when it is opened.
// Everything not listed here (smart punctuation, other extensions, source
// positions in the HTML, the full info string) stays off.
struct MarkdownOptions {
  bool strikethrough = true;
  bool tables = true;
  bool autolinks = true;   // bare web and e-mail addresses become links
  bool task_lists = true;
  bool footnotes = true;
  bool hard_breaks = true;  // every soft break renders as <br />
  bool raw_html = false;    // false: raw HTML renders as an omitted-HTML comment
  bool tag_filter = false;
  bool math = true;  // formulas between dollar signs keep their source characters

  friend bool operator==(const MarkdownOptions&, const MarkdownOptions&) = default;
};

}  // namespace quillnest::md
