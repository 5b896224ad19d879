/*
 * Turns the host text of a URL into its one canonical spelling or throws ParseError. Bracketed
 * text is read as IPv6 and written back compressed, and opaque hosts are only checked and
 * percent-encoded. Other hosts are percent-decoded, mapped to ASCII and checked for forbidden
 * bytes, and only then tested for being an IPv4 address. That order matters, because decoding and
 * mapping can bring forth both forbidden bytes and digits.
 */
#include "url/host.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "text/ascii.hpp"
#include "url/ascii.hpp"
#include "url/idna.hpp"
#include "url/percent.hpp"
#include "url/url.hpp"

namespace quillnest::url {

namespace {

bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// '%' is refused here but not in opaque hosts: a domain was percent-decoded already, so one that
// is left is literal.
bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c < 0x20 || c == '%' || c == 0x7f;
}

// Returns at least one part, so callers may use back() unchecked. Empty parts are kept: "1.2."
// gives "1", "2" and "".
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// One part of an IPv4 address: decimal, "0x" hex or "0" octal. Values past
// 2^32 are clamped there, which every caller refuses.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    // "0x" alone leaves nothing to read and so counts as 0.
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  // Clamping after each digit keeps the product far below 64 bits however long the part is, and a
  // clamped value stays clamped through further digits.
  constexpr std::uint64_t kClamp = std::uint64_t{1} << 32;
  std::uint64_t value = 0;
  for (char c : part) {
    int d = radix == 16 ? hex_value(c) : (is_ascii_digit(c) ? c - '0' : -1);
    if (d < 0 || d >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (value > kClamp) value = kClamp;
  }
  return value;
}

// Decides whether a domain must be an IPv4 address; one trailing dot is ignored. "example.0x1f"
// answers true and is then refused by parse_ipv4 instead of passing as a domain.
bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // Digits alone are enough, even when they are no valid number: "a.08" fails as octal but must
  // still be sent to parse_ipv4 to be refused.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return ipv4_number(last).has_value();
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xff);
    if (shift) out += '.';
  }
  return out;
}

std::string parse_ipv4(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) throw ParseError(kInvalidIpv4Address);
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = ipv4_number(part);
    if (!n) throw ParseError(kInvalidIpv4Address);
    numbers.push_back(*n);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) throw ParseError(kInvalidIpv4Address);
  // With four numbers the limit is 2^8, with one it is 2^32, which also refuses a clamped value.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) throw ParseError(kInvalidIpv4Address);
  std::uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return serialize_ipv4(static_cast<std::uint32_t>(address));
}

using Ipv6 = std::array<std::uint16_t, 8>;

// Fills the pieces from the left, remembers where "::" stood, and at the end moves what followed
// it to the right edge.
Ipv6 parse_ipv6(std::string_view input) {
  Ipv6 address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  auto at = [&](size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
  // It always throws, so the code after a failed check is not reached.
  auto fail = [] { throw ParseError(kInvalidIpv6Address); };

  if (at(p) == ':') {
    if (at(p + 1) != ':') fail();
    p += 2;
    // The piece is counted before it is noted, so "::" stands for at least one zero piece.
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) fail();
    if (at(p) == ':') {
      if (compress) fail();
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    while (length < 4 && hex_value(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) fail();
      // The digits before the dot were read as hex, so they are read again as decimal.
      p -= length;
      if (piece > 6) fail();
      int numbers_seen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> v4;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            fail();
        }
        if (!is_ascii_digit(at(p))) fail();
        while (is_ascii_digit(at(p))) {
          unsigned number = static_cast<unsigned>(at(p) - '0');
          if (!v4)
            v4 = number;
          else if (*v4 == 0)
            fail();
          else
            v4 = *v4 * 10 + number;
          if (*v4 > 255) fail();
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) fail();
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon must be followed by something, so "1:" is refused.
      if (at(p) == -1) fail();
    } else if (at(p) != -1) {
      fail();
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // For "1::2" the 2 sits in piece 2 with compress at 2, so one swap moves it to piece 7 and
    // leaves zeros between.
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    fail();
  }
  return address;
}

// Lower-case hex, the first longest run of two or more zero pieces as "::".
std::string serialize_ipv6(const Ipv6& address) {
  std::optional<size_t> compress;
  size_t best = 1;
  for (size_t i = 0; i < 8;) {
    size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    // Starting from 1 leaves a lone zero piece written out, and the strict comparison keeps the
    // first of two equal runs.
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // After an earlier piece one colon is already written, so only the second is added.
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    std::uint16_t v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned d = (v >> shift) & 15;
      // Leading zeros are dropped, but the last digit is always written, so a zero piece gives
      // "0".
      if (d || started || shift == 0) {
        out += kHex[d];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

std::string parse_opaque_host(std::string_view input) {
  for (char c : input)
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) throw ParseError(kInvalidDomainCharacter);
  std::string out;
  append_encoded(out, input, EncodeSet::C0Control);
  return out;
}

}  // namespace

std::string parse_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) throw ParseError(kInvalidIpv6Address);
    return serialize_ipv6(parse_ipv6(input.substr(1, input.size() - 2)));
  }
  if (opaque) return parse_opaque_host(input);
  auto ascii = domain_to_ascii(text::percent_decoded(input));
  if (!ascii) throw ParseError(kInvalidInternationalDomainName);
  // Checked after decoding, so an encoded slash such as "%2F" is refused here too.
  for (char c : *ascii)
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) throw ParseError(kInvalidDomainCharacter);
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return *ascii;
}

}  // namespace quillnest::url
