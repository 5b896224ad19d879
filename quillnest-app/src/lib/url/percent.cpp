/*
 * Decides byte by byte what a URL component must escape, and appends the escaped or plain byte to
 * the output.
 */
#include "url/percent.hpp"

namespace quillnest::url {

bool in_encode_set(unsigned char c, EncodeSet set) {
  // Controls, DEL and every byte of a multi-byte UTF-8 sequence are encoded in all sets, so the
  // cases below deal with printable ASCII only.
  if (c < 0x20 || c > 0x7e) return true;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return c == '\'' || in_encode_set(c, EncodeSet::Query);
    case EncodeSet::Path:
      // '%' is in none of the sets, so an existing "%20" passes through and is not encoded twice.
      return c == '?' || c == '^' || c == '`' || c == '{' || c == '}' || in_encode_set(c, EncodeSet::Query);
    case EncodeSet::Userinfo:
      return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|' ||
             in_encode_set(c, EncodeSet::Path);
  }
  return true;
}

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out += static_cast<char>(c);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

void append_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  for (char c : bytes) append_encoded(out, static_cast<unsigned char>(c), set);
}

}  // namespace quillnest::url
