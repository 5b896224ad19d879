// JSON text in the form a web page takes it in at the least cost. A page
// parses a string of JSON at some hundred megabytes a second, slower still
// where the strings hold escapes, and it makes every string it is handed
// twice over in fresh memory; a substring of a string it holds costs it
// nothing. So in a long text every long string value is set apart,
// unescaped, into segments that the page is handed as strings of their own,
// and the JSON holds a short stand-in for it: the string value
// "\u0000{segment},{offset},{length}", offset and length in UTF-16 units of
// that segment. No other string value of the JSON begins with U+0000: a text
// holding one is never spliced.
//
// Segments are at most kSegmentBytes long unless one string is longer, so
// that the page makes each in memory that the one before it left free;
// strings that are ASCII share segments only with each other, so that the
// page keeps them one byte a character. The JSON comes first, in its ASCII
// form (see ascii_form.hpp) when the page then holds it in fewer bytes; so
// does a text that is not spliced.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quillnest::json {

// A string value of at least this many bytes in the JSON is set apart.
inline constexpr std::size_t kSetApartFrom = 32;
// A shorter text is never spliced: it costs the page next to nothing.
inline constexpr std::size_t kSpliceFrom = std::size_t{64} << 10;
inline constexpr std::size_t kSegmentBytes = std::size_t{8} << 10;

struct PageForm {
  // One set-apart string: where its literal lies in the JSON, quotes
  // included; its length once unescaped, in UTF-16 units and in bytes of
  // UTF-8; and where it lies among the segments.
  struct Piece {
    std::size_t begin;
    std::size_t end;
    std::size_t length;
    std::size_t bytes;
    bool ascii;
    std::size_t segment = 0;
    std::size_t offset = 0;
  };

  std::size_t size = 0;  // bytes of the page form: the JSON, then every segment
  bool ascii = false;    // the JSON in its ASCII form
  std::vector<Piece> pieces;             // in text order; none: not spliced
  std::vector<std::size_t> segments;     // the byte length of each segment
};

// The text as it is, for what is not JSON.
PageForm as_is(std::string_view text);

// How to write `json` for the page. JSON this cannot read through (invalid
// UTF-8 or a broken string) is planned as it is, for the page to refuse.
PageForm plan_page_form(std::string_view json);

// Writes the page form of `json` as planned to `out`, which has room for
// `form.size` bytes.
void write_page_form(char* out, std::string_view json, const PageForm& form);

}  // namespace quillnest::json
