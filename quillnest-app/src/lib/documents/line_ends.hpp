// Line ends between a note's file and the engine: the engine holds LF text,
// the file keeps every line's own end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/edit.hpp"

namespace quillnest::documents {

enum class LineEnds { Lf, CrLf, Cr };

// The end of every line of a text: one style for most lines and the lines
// whose end differs, so a uniform file costs nothing per line.
struct LineEndMap {
  LineEnds style = LineEnds::Lf;  // the most frequent; LF on a tie or when there is none
  // (line index from 0, its end), ascending by line, none of them `style`
  std::vector<std::pair<std::uint64_t, LineEnds>> others;

  LineEnds end_of(std::uint64_t line) const;

  // One replacement in the LF text that began on line `line`, removed
  // `removed` line ends and inserted `inserted`: the ends it removed go, the
  // end of the last line it touched stays, and the new ones take the end of
  // the line they were typed from.
  void replace(std::uint64_t line, std::uint64_t removed, std::uint64_t inserted);

  friend bool operator==(const LineEndMap&, const LineEndMap&) = default;
};

struct LfText {
  std::string text;  // every CR LF and lone CR turned into LF
  LineEndMap ends;
};

LfText to_lf(std::string_view file_text);

// The file's bytes for `lf_text`: every line with its own end.
std::string with_line_ends(std::string_view lf_text, const LineEndMap& ends);

// The ends after an edit batch turned `before` into `after` (LF texts) with
// the changed ranges `ranges` (ascending, as the edit answers them).
LineEndMap follow_edits(const LineEndMap& ends, std::string_view before, std::string_view after,
                        std::span<const md::ChangedRange> ranges);

}  // namespace quillnest::documents
