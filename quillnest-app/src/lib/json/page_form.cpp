#include "json/page_form.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "json/ascii_form.hpp"
#include "text/word_scan.hpp"
#include "text/byte_chunks.hpp"
#include "text/utf8.hpp"

namespace quillnest::json {

namespace {

// The length of the run at `at` of ASCII bytes that a string literal holds
// as they are: neither a quote, a backslash nor a control character. Eight
// bytes at a time.
std::size_t ascii_verbatim_run(std::string_view s, std::size_t at) {
  const std::size_t from = at;
  for (; at + 8 <= s.size(); at += 8) {
    const std::uint64_t w = text::word_scan::load(s, at);
    if ((text::word_scan::needs_escape(w) | text::word_scan::has_high(w)) != 0) break;
  }
  for (; at < s.size(); ++at) {
    const auto c = static_cast<unsigned char>(s[at]);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
  }
  return at - from;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the \u escape at `at` (at the backslash), or -1.
int escaped_unit(std::string_view s, std::size_t at) {
  if (at + 6 > s.size() || s[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int d = hex_digit(s[i]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The character of the escape at `at` (at the backslash): its code point
// and the length of its escape, a surrogate pair's two escapes in one. A
// lone surrogate comes back as such; none for a broken escape.
struct Escape {
  std::uint32_t code_point;
  std::size_t size;
};
std::optional<Escape> read_escape(std::string_view s, std::size_t at) {
  if (at + 1 >= s.size()) return std::nullopt;
  switch (s[at + 1]) {
    case '"': return Escape{'"', 2};
    case '\\': return Escape{'\\', 2};
    case '/': return Escape{'/', 2};
    case 'b': return Escape{'\b', 2};
    case 'f': return Escape{'\f', 2};
    case 'n': return Escape{'\n', 2};
    case 'r': return Escape{'\r', 2};
    case 't': return Escape{'\t', 2};
    case 'u': break;
    default: return std::nullopt;
  }
  const int unit = escaped_unit(s, at);
  if (unit < 0) return std::nullopt;
  if (is_high_surrogate(unit)) {
    const int low = escaped_unit(s, at + 6);
    if (is_low_surrogate(low)) {
      const auto high_bits = static_cast<std::uint32_t>(unit - 0xD800) << 10;
      return Escape{0x10000 + high_bits + static_cast<std::uint32_t>(low - 0xDC00), 12};
    }
  }
  return Escape{static_cast<std::uint32_t>(unit), 6};
}

bool is_surrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
std::size_t utf8_size(std::uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }
std::size_t utf16_size(std::uint32_t c) { return c < 0x10000 ? 1 : 2; }

struct Literal {
  std::size_t end = 0;     // just past the closing quote
  std::size_t length = 0;  // UTF-16 units once unescaped
  std::size_t bytes = 0;   // bytes of UTF-8 once unescaped
  bool ascii = true;
  bool representable = true;  // no lone surrogate, which UTF-8 cannot carry
  bool reads_as_stand_in = false;
};

// The string literal whose opening quote is at `at`, or none when it is
// broken or not UTF-8.
std::optional<Literal> read_literal(std::string_view s, std::size_t at) {
  Literal literal;
  std::size_t i = at + 1;
  for (;;) {
    const std::size_t run = ascii_verbatim_run(s, i);
    i += run;
    literal.length += run;
    literal.bytes += run;
    if (i >= s.size()) return std::nullopt;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') break;
    if (c < 0x20) return std::nullopt;
    if (c == '\\') {
      const std::optional<Escape> e = read_escape(s, i);
      if (!e) return std::nullopt;
      if (i == at + 1 && e->code_point == 0) literal.reads_as_stand_in = true;
      if (is_surrogate(e->code_point)) literal.representable = false;
      literal.ascii = literal.ascii && e->code_point < 0x80;
      literal.length += utf16_size(e->code_point);
      literal.bytes += utf8_size(e->code_point);
      i += e->size;
    } else {
      const std::size_t n = text::utf8_sequence_length(s, i);
      if (n == 0) return std::nullopt;
      literal.ascii = false;
      literal.length += n == 4 ? 2 : 1;
      literal.bytes += n;
      i += n;
    }
  }
  literal.end = i + 1;
  return literal;
}

// The characters of the literal at [begin, end), unescaped, in UTF-8.
char* put_unescaped(char* out, std::string_view s, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin + 1; i + 1 < end;) {
    const std::size_t run = text::find_either(s, i, '"', '\\') - i;
    std::memcpy(out, s.data() + i, run);
    out += run;
    i += run;
    if (i + 1 >= end) break;
    const Escape e = *read_escape(s, i);
    out = text::put_utf8(out, e.code_point);
    i += e.size;
  }
  return out;
}

bool is_key(std::string_view s, std::size_t at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  return at < s.size() && s[at] == ':';
}

// The long string values of `json`, or none when the text cannot be
// spliced: it holds a broken literal, or a string value that would read as
// a stand-in.
std::optional<std::vector<PageForm::Piece>> set_apart(std::string_view json) {
  std::vector<PageForm::Piece> pieces;
  for (std::size_t at = json.find('"'); at != std::string_view::npos; at = json.find('"', at)) {
    const std::optional<Literal> literal = read_literal(json, at);
    if (!literal) return std::nullopt;
    if (!is_key(json, literal->end)) {
      if (literal->reads_as_stand_in) return std::nullopt;
      if (literal->representable && literal->end - at - 2 >= kSetApartFrom)
        pieces.push_back({at, literal->end, literal->length, literal->bytes, literal->ascii});
    }
    at = literal->end;
  }
  return pieces;
}

std::size_t digits(std::size_t n) {
  std::size_t d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

char* put_number(char* out, std::size_t n) { return std::to_chars(out, out + 20, n).ptr; }

// `"\u0000{segment},{offset},{length}"`
std::size_t stand_in_size(const PageForm::Piece& piece) {
  return 10 + digits(piece.segment) + digits(piece.offset) + digits(piece.length);
}

char* put_stand_in(char* out, const PageForm::Piece& piece) {
  std::memcpy(out, "\"\\u0000", 7);
  out = put_number(out + 7, piece.segment);
  *out++ = ',';
  out = put_number(out, piece.offset);
  *out++ = ',';
  out = put_number(out, piece.length);
  *out++ = '"';
  return out;
}

// Packs the pieces into segments in text order, those in ASCII first.
std::vector<std::size_t> pack_segments(std::vector<PageForm::Piece>& pieces) {
  std::vector<std::size_t> segments;
  for (const bool ascii : {true, false}) {
    std::size_t units = 0;  // of the segment being filled
    bool open = false;
    for (PageForm::Piece& piece : pieces) {
      if (piece.ascii != ascii) continue;
      if (!open || segments.back() + piece.bytes > kSegmentBytes) {
        segments.push_back(0);
        units = 0;
        open = true;
      }
      piece.segment = segments.size() - 1;
      piece.offset = units;
      segments.back() += piece.bytes;
      units += piece.length;
    }
  }
  return segments;
}

struct Measure {
  std::size_t size = 0;
  std::size_t ascii_size = 0;
  std::size_t utf16_length = 0;

  bool add(std::string_view json) {
    const std::optional<AsciiForm> form = measure_ascii_form(json);
    if (!form) return false;
    size += json.size();
    ascii_size += form->size;
    utf16_length += form->utf16_length;
    return true;
  }
  void add_ascii(std::size_t n) {
    size += n;
    ascii_size += n;
    utf16_length += n;
  }
  // A string with any character past U+00FF takes two bytes a character in
  // the page; the ASCII form only ever takes one.
  bool ascii_is_smaller() const { return ascii_size != size && ascii_size <= 2 * utf16_length; }
};

// The stretches of JSON around the set-apart strings, in order, each but
// the last followed by the piece after it.
template <class Visit>
void for_each_stretch(std::string_view json, const std::vector<PageForm::Piece>& pieces, Visit visit) {
  std::size_t at = 0;
  for (const PageForm::Piece& piece : pieces) {
    visit(json.substr(at, piece.begin - at), &piece);
    at = piece.end;
  }
  visit(json.substr(at), nullptr);
}

}  // namespace

PageForm as_is(std::string_view text) { return PageForm{text.size(), false, {}, {}}; }

PageForm plan_page_form(std::string_view json) {
  std::optional<std::vector<PageForm::Piece>> pieces;
  if (json.size() >= kSpliceFrom) pieces = set_apart(json);
  if (!pieces || pieces->empty()) {
    Measure whole;
    if (!whole.add(json)) return as_is(json);
    return whole.ascii_is_smaller() ? PageForm{whole.ascii_size, true, {}, {}} : as_is(json);
  }
  PageForm form;
  form.segments = pack_segments(*pieces);
  Measure rest;
  bool readable = true;
  for_each_stretch(json, *pieces, [&](std::string_view stretch, const PageForm::Piece* piece) {
    readable = readable && rest.add(stretch);
    if (piece) rest.add_ascii(stand_in_size(*piece));
  });
  if (!readable) return as_is(json);
  form.ascii = rest.ascii_is_smaller();
  form.size = form.ascii ? rest.ascii_size : rest.size;
  for (std::size_t bytes : form.segments) form.size += bytes;
  form.pieces = std::move(*pieces);
  return form;
}

void write_page_form(char* out, std::string_view json, const PageForm& form) {
  const auto put_json = [&](std::string_view stretch) {
    if (form.ascii) return write_ascii_form(out, stretch);
    std::memcpy(out, stretch.data(), stretch.size());
    return out + stretch.size();
  };
  for_each_stretch(json, form.pieces, [&](std::string_view stretch, const PageForm::Piece* piece) {
    out = put_json(stretch);
    if (piece) out = put_stand_in(out, *piece);
  });
  // The segments, in the order they were packed in.
  for (const bool ascii : {true, false})
    for (const PageForm::Piece& piece : form.pieces)
      if (piece.ascii == ascii) out = put_unescaped(out, json, piece.begin, piece.end);
}

}  // namespace quillnest::json
