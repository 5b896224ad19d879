#include "json/ascii_form.hpp"

#include <cstdint>
#include <cstring>

#include "text/word_scan.hpp"
#include "text/utf8.hpp"

namespace quillnest::json {

namespace {

// The length of the ASCII run at `at`, eight bytes at a time.
std::size_t ascii_run(std::string_view s, std::size_t at) {
  const std::size_t from = at;
  for (; at + 8 <= s.size(); at += 8)
    if (text::word_scan::has_high(text::word_scan::load(s, at))) break;
  while (at < s.size() && static_cast<unsigned char>(s[at]) < 0x80) ++at;
  return at - from;
}

std::uint32_t code_point(std::string_view s, std::size_t at, std::size_t n) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  if (n == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (n == 3) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
}

char* put_escape(char* out, std::uint32_t unit) {
  static const char* hex = "0123456789abcdef";
  *out++ = '\\';
  *out++ = 'u';
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = hex[(unit >> shift) & 0xF];
  return out;
}

}  // namespace

std::optional<AsciiForm> measure_ascii_form(std::string_view json) {
  AsciiForm form{0, 0};
  for (std::size_t at = 0; at < json.size();) {
    const std::size_t run = ascii_run(json, at);
    form.size += run;
    form.utf16_length += run;
    at += run;
    if (at == json.size()) break;
    const std::size_t n = text::utf8_sequence_length(json, at);
    if (n == 0) return std::nullopt;
    form.size += n == 4 ? 12 : 6;
    form.utf16_length += n == 4 ? 2 : 1;
    at += n;
  }
  return form;
}

char* write_ascii_form(char* out, std::string_view json) {
  for (std::size_t at = 0; at < json.size();) {
    const std::size_t run = ascii_run(json, at);
    std::memcpy(out, json.data() + at, run);
    out += run;
    at += run;
    if (at == json.size()) break;
    const std::size_t n = text::utf8_sequence_length(json, at);
    if (n == 0) {  // not measured as valid: passed on as it is
      *out++ = json[at++];
      continue;
    }
    const std::uint32_t c = code_point(json, at, n);
    if (c > 0xFFFF) {
      out = put_escape(out, 0xD800 + ((c - 0x10000) >> 10));
      out = put_escape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out = put_escape(out, c);
    }
    at += n;
  }
  return out;
}

}  // namespace quillnest::json
