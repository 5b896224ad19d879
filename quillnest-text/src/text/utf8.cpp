#include "text/utf8.hpp"

#include "text/word_scan.hpp"

#include <cstdint>

namespace quillnest::text {

std::size_t utf8_sequence_length(std::string_view s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
  const std::size_t left = s.size() - at;
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  auto continuation = [&](std::size_t i) { return (b(i) & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && continuation(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !continuation(1) || !continuation(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

char32_t first_code_point(std::string_view s) {
  auto b = static_cast<unsigned char>(s[0]);
  std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (length > s.size()) return 0xFFFD;
  if (length == 1) return b;
  char32_t cp = b & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

char32_t last_code_point(std::string_view s) {
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return first_code_point(s.substr(i));
}

bool is_valid_utf8(std::string_view s) {
  std::size_t at = 0;
  while (at < s.size()) {
    // Notes are mostly ASCII: skip it eight bytes at a time.
    if (at + 8 <= s.size() && !word_scan::has_high(word_scan::load(s, at))) {
      at += 8;
      continue;
    }
    const std::size_t n = utf8_sequence_length(s, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string shortened(std::string_view s, std::size_t max_chars) {
  std::size_t at = 0;
  for (std::size_t chars = 0; at < s.size(); ++chars) {
    if (chars == max_chars) return std::string(s.substr(0, at)) + "…";
    const std::size_t n = utf8_sequence_length(s, at);
    at += n == 0 ? 1 : n;
  }
  return std::string(s);
}

std::string to_valid_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t n = utf8_sequence_length(s, at);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
    } else {
      out.append(s.data() + at, n);
      at += n;
    }
  }
  return out;
}

std::size_t count_code_points(std::string_view s) {
  // What is left once the continuation bytes (10xxxxxx) are taken away,
  // counted eight at a time: a long text can be megabytes.
  std::size_t continuations = 0, at = 0;
  for (; at + 8 <= s.size(); at += 8) continuations += word_scan::continuation_bytes(word_scan::load(s, at));
  for (; at < s.size(); ++at) continuations += (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
  return s.size() - continuations;
}

std::string_view first_code_points(std::string_view s, std::size_t n) {
  std::size_t at = 0;
  for (; at < s.size(); ++at) {
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80 && n-- == 0) break;
  }
  return s.substr(0, at);
}

char* put_utf8(char* out, char32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, put_utf8(bytes, cp));
}

}  // namespace quillnest::text
