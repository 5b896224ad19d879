#include "pattern_characters.hpp"

#include <cstdint>

namespace quillnest::render {

namespace {

// Up to `max` hex digits, at least one.
std::optional<std::uint32_t> hex_digits(std::string_view p, std::size_t& at, std::size_t max) {
  std::uint32_t value = 0;
  std::size_t count = 0;
  while (count < max && at < p.size()) {
    const char c = p[at];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0)
      break;
    value = value * 16 + static_cast<std::uint32_t>(digit);
    ++at, ++count;
  }
  if (count == 0)
    return std::nullopt;
  return value;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<char32_t> read_code_point(std::string_view p, std::size_t& at) {
  if (at >= p.size())
    return std::nullopt;
  const auto lead = static_cast<unsigned char>(p[at++]);
  if (lead < 0x80)
    return lead;
  const int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
  char32_t value = lead & (0x3f >> extra);
  for (int i = 0; i < extra; ++i) {
    if (at >= p.size())
      return std::nullopt;
    value = (value << 6) | (static_cast<unsigned char>(p[at++]) & 0x3f);
  }
  return value;
}

std::optional<char32_t> read_escaped_code_point(std::string_view p, std::size_t& at) {
  if (at >= p.size())
    return std::nullopt;
  const char c = p[at++];
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'v': return '\v';
    case 'a': return '\a';
    case 'e': return 0x1b;
    case 'x':
      if (at < p.size() && p[at] == '{') {
        ++at;
        const std::optional<std::uint32_t> value = hex_digits(p, at, 8);
        if (!value || at >= p.size() || p[at] != '}')
          return std::nullopt;
        ++at;
        return *value;
      }
      return hex_digits(p, at, 2);
    case 'u':
      return hex_digits(p, at, 4);
    case '0': {
      char32_t value = 0;
      for (int i = 0; i < 2 && at < p.size() && p[at] >= '0' && p[at] <= '7'; ++i)
        value = value * 8 + static_cast<char32_t>(p[at++] - '0');
      return value;
    }
    default:
      // Back-references, calls and every other letter escape are not followed.
      if ((c >= '1' && c <= '9') || is_ascii_letter(c))
        return std::nullopt;
      --at;
      return read_code_point(p, at);
  }
}

std::optional<std::pair<char32_t, char32_t>> read_class_range(std::string_view p, std::size_t& at) {
  auto member = [&]() -> std::optional<char32_t> {
    if (at >= p.size() || p[at] != '\\')
      return read_code_point(p, at);
    if (at + 1 < p.size() && p[at + 1] == 'b') {
      at += 2;
      return '\b';
    }
    ++at;
    return read_escaped_code_point(p, at);
  };
  const std::optional<char32_t> low = member();
  if (!low)
    return std::nullopt;
  if (at + 1 >= p.size() || p[at] != '-' || p[at + 1] == ']')
    return std::pair(*low, *low);
  ++at;
  if (p[at] == '[')
    return std::nullopt;
  const std::optional<char32_t> high = p[at] == '\\' ? (++at, read_escaped_code_point(p, at)) : read_code_point(p, at);
  if (!high || *high < *low)
    return std::nullopt;
  return std::pair(*low, *high);
}

}  // namespace quillnest::render
