// Markdown writing shared by the readers: text escaped so that it stays
// text (no emphasis, link, math or raw HTML arises from a document's own
// characters), code spans and fences that hold any content, pipe tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::convert {

// Appends `text` escaped for use inside a paragraph or table cell.
// `line_start`: the text begins a line, so markers that only count there
// ("#", "-", "1.", ">", ...) are escaped too.
void append_escaped(std::string& out, std::string_view text, bool line_start);

// A code span holding `code` (line breaks become spaces); empty for no code.
std::string code_span(std::string_view code);

// A fenced code block (fence lines included, ending in a line break).
std::string code_fence(std::string_view code, std::string_view language);

enum class Align { None, Left, Center, Right };

// A pipe table. Cells are Markdown already (escaped inline text); the first
// row is the header. Rows shorter than the widest are padded with empty cells.
struct PipeTable {
  std::vector<std::vector<std::string>> rows;
  std::vector<Align> align;  // per column; missing columns are None

  // The table's lines, each ending in a line break; empty without rows.
  std::string render() const;
};

// `text` with `first` before its first line, `rest` before each further
// line and `empty_line` in place of an empty one (block quotes, list items,
// note definitions); spaces at the very end are dropped.
std::string prefix_lines(std::string_view text, std::string_view first, std::string_view rest,
                         std::string_view empty_line);

// A note's definition: "[^label]: " before its first line, its further
// lines indented beneath it; empty for a note without text.
std::string note_definition(int label, std::string_view markdown);

// A table cell's Markdown with every "|" that the table would read as a
// cell border escaped: those of code spans and link targets, which were
// not escaped as text.
std::string escape_cell_pipes(std::string_view cell);

// Whether a link (`image` false) or image target is safe to keep: not one
// whose scheme would run script or carry a document of its own; an image
// may still be an inline picture (data:image/png, ...).
bool is_safe_target(std::string_view target, bool image);

// A link destination as Markdown writes it: control characters dropped,
// spaces percent-encoded, pointy brackets when a parenthesis or bracket
// would end it early.
std::string link_destination(std::string_view target);

// The anchor an in-note link "#anchor" finds a heading of this text by, as
// the preview folds both: trimmed, ASCII letters lower-cased, white space
// runs as "-", ASCII punctuation but "-" dropped. Other characters stay as
// they are; the preview folds them the same way on both sides.
std::string heading_anchor(std::string_view text);

// A cell's text on one line: runs of white space (line breaks included)
// become one space, and the ends are trimmed.
std::string one_line(std::string_view markdown);

// The marker of a list item where the item cannot be a block of its own
// (a table cell): "•", or its number and ".".
std::string inline_list_marker(bool ordered, std::uint64_t number);
// That marker and a space before `text`; the text alone when it is empty.
std::string inline_list_item(bool ordered, std::uint64_t number, std::string_view text);

}  // namespace quillnest::convert
