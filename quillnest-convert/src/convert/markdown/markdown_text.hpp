// Markdown writing shared by the readers: text escaped so that it stays
// text (no emphasis, link, math or raw HTML arises from a document's own
// characters), code spans and fences that hold any content, pipe tables.
#pragma once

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

// A cell's text on one line: runs of white space (line breaks included)
// become one space, and the ends are trimmed.
std::string one_line(std::string_view markdown);

}  // namespace quillnest::convert
