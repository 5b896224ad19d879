// Line ends between a note's file and the engine: the engine holds LF text,
// the file keeps the style it had.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::documents {

enum class LineEnds { Lf, CrLf, Cr };

struct LfText {
  std::string text;  // every CR LF and lone CR turned into LF
  LineEnds style;    // the file's most frequent line end; LF on a tie or when there is none
};

LfText to_lf(std::string_view file_text);

// The file's bytes for `lf_text`: every LF written as `style`.
std::string with_line_ends(std::string_view lf_text, LineEnds style);

}  // namespace quillnest::documents
