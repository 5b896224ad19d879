#include "convert/markdown/script_text.hpp"

#include "text/utf8.hpp"

namespace quillnest::convert {

namespace {

char32_t superscript(char c) {
  switch (c) {
    case '0': return 0x2070;
    case '1': return 0x00B9;
    case '2': return 0x00B2;
    case '3': return 0x00B3;
    case '+': return 0x207A;
    case '-': return 0x207B;
    case '=': return 0x207C;
    case '(': return 0x207D;
    case ')': return 0x207E;
    case 'n': return 0x207F;
    case 'i': return 0x2071;
    default: return c >= '4' && c <= '9' ? 0x2074 + static_cast<char32_t>(c - '4') : 0;
  }
}

char32_t subscript(char c) {
  switch (c) {
    case '+': return 0x208A;
    case '-': return 0x208B;
    case '=': return 0x208C;
    case '(': return 0x208D;
    case ')': return 0x208E;
    default: return c >= '0' && c <= '9' ? 0x2080 + static_cast<char32_t>(c - '0') : 0;
  }
}

bool is_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
         (c >= 0x370 && c <= 0x52F);
}

}  // namespace

std::optional<std::string> unicode_script(std::string_view s, Script script) {
  if (script == Script::None || s.empty()) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t length = text::utf8_sequence_length(s, i);
    char32_t c = length == 0 ? 0 : text::first_code_point(s.substr(i, length));
    if (c == 0x2212) c = '-';  // the minus sign, as common in exponents as the hyphen
    char32_t cp = c >= 0x80 ? 0 : script == Script::Super ? superscript(static_cast<char>(c)) : subscript(static_cast<char>(c));
    if (cp == 0) return std::nullopt;
    text::append_utf8(out, cp);
    i += length;
  }
  return out;
}

bool starts_with_letter(std::string_view s) { return !s.empty() && is_letter(text::first_code_point(s)); }

bool ends_with_letter(std::string_view s) { return !s.empty() && is_letter(text::last_code_point(s)); }

}  // namespace quillnest::convert
