// The inline content of one paragraph of an office document: runs of
// text with their character formatting, line breaks and pieces of
// Markdown already written (links, images, note references). Rendering
// merges runs of equal formatting, keeps white space outside emphasis
// markers and escapes the text, so that no document character becomes
// Markdown or HTML. Superscripts and subscripts become characters of their
// kind, or words of their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/markdown/script_text.hpp"

namespace quillnest::convert {

struct TextStyle {
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool code = false;
  Script script = Script::None;

  bool operator==(const TextStyle&) const = default;
};

class RichText {
 public:
  void add_text(std::string_view text, TextStyle style = {});
  void add_break();
  // Markdown that is already written; it counts as content.
  void add_markup(std::string markdown);
  // The pieces of `other` after these (a drop cap's letter before the rest
  // of its word).
  void append(const RichText& other);
  bool empty() const { return pieces_.empty(); }
  // Whether all its text is set as code (in a monospace font), leaving
  // out white space, and there is some: a line of a code block.
  bool is_code() const;

  // The Markdown. `single_line`: breaks become spaces (headings, cells).
  std::string render(bool single_line = false) const;
  // The text as it stands, without formatting: breaks as line breaks, for
  // a code block.
  std::string plain() const;
  // `text` as a link to `target`: "[text](target)", the white space at
  // either end of the text kept outside the brackets (it parts the link
  // from the words beside it); the text alone when the target is empty or
  // would run script.
  void add_link(const RichText& text, std::string_view target);
  // `markdown`, which shows `text`, with the white space at either end of
  // the text kept outside it, as a link's.
  void add_around(const RichText& text, std::string markdown);

 private:
  std::string render_link(std::string_view target) const;

  enum class Kind { Text, Break, Markup };
  struct Piece {
    Kind kind;
    std::string text;
    TextStyle style;
  };
  std::vector<Piece> pieces_;
};

}  // namespace quillnest::convert
