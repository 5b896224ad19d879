/*
 * Splits the HTML of one code block into its language and its still escaped code, turns escaped
 * text back into plain text, and checks that bytes are UTF-8. The parsed block holds views into
 * the caller's HTML, which must outlive it, while decoding entities makes a new string. One strict
 * decoder serves both the validity check and the test that only white space follows the block.
 */
#include "code_block.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace quillnest::render {
namespace {

constexpr std::string_view kOpening = "<pre><code";
constexpr std::string_view kClosing = "</code></pre>";
constexpr std::string_view kLanguageAttribute = "class=\"language-";

// Decodes one UTF-8 sequence at `at`; false when it is malformed.
bool next_code_point(std::string_view text, std::size_t& at, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    out = lead;
    ++at;
    return true;
  }
  // `min` is the smallest code point that needs this length, so longer spellings are refused
  // below: C0 AF decodes to 0x2f, under the 0x80 that two bytes must reach.
  if ((lead & 0xe0) == 0xc0) {
    length = 2, out = lead & 0x1f, min = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, out = lead & 0x0f, min = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, out = lead & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (at + length > text.size())
    return false;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80)
      return false;
    out = (out << 6) | (byte(at + i) & 0x3f);
  }
  if (out < min || out > 0x10ffff || (out >= 0xd800 && out <= 0xdfff))
    return false;
  // `at` moves only on success; after a failure `out` may hold a partial value.
  at += length;
  return true;
}

bool is_white_space(char32_t c) {
  constexpr std::array<char32_t, 9> kSingles{0x20, 0x85, 0xa0, 0x1680, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000};
  if ((c >= 0x09 && c <= 0x0d) || (c >= 0x2000 && c <= 0x200a))
    return true;
  for (char32_t s : kSingles)
    if (s == c)
      return true;
  return false;
}

// Empty text passes, malformed UTF-8 fails.
bool is_white_space_only(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = 0;
    if (!next_code_point(text, at, c) || !is_white_space(c))
      return false;
  }
  return true;
}

}  // namespace

std::optional<CodeBlock> parse_code_block(std::string_view html) {
  if (html.size() < kOpening.size() || !html.starts_with(kOpening))
    return std::nullopt;
  const std::size_t tag_end = html.find('>', kOpening.size());
  if (tag_end == std::string_view::npos)
    return std::nullopt;
  const std::string_view attributes = html.substr(kOpening.size(), tag_end - kOpening.size());
  const std::string_view body = html.substr(tag_end + 1);
  // The last closing tag ends the code; an earlier one stays part of it.
  const std::size_t closing = body.rfind(kClosing);
  if (closing == std::string_view::npos || !is_white_space_only(body.substr(closing + kClosing.size())))
    return std::nullopt;
  CodeBlock block;
  block.escaped_code = body.substr(0, closing);
  if (const std::size_t at = attributes.find(kLanguageAttribute); at != std::string_view::npos) {
    const std::size_t start = at + kLanguageAttribute.size();
    const std::size_t quote = attributes.find('"', start);
    // An empty name has its closing quote right at `start` and leaves the language absent.
    if (quote != std::string_view::npos && quote > start)
      block.language = attributes.substr(start, quote - start);
  }
  return block;
}

// Scanning resumes after each decoded entity, so its result is not decoded again: "&amp;lt;" gives
// "&lt;", not "<".
std::string decode_html_entities(std::string_view text) {
  constexpr std::array<std::pair<std::string_view, char>, 4> kEntities{
      {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}}};
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    // With no further "&", `amp` is npos and the count is still large, so substr clamps it to the
    // rest of the text.
    out.append(text.substr(i, amp - i));
    if (amp == std::string_view::npos)
      break;
    i = amp;
    bool decoded = false;
    for (const auto& [entity, character] : kEntities) {
      if (text.substr(i).starts_with(entity)) {
        out += character;
        i += entity.size();
        decoded = true;
        break;
      }
    }
    if (!decoded)
      out += text[i++];
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t at = 0;
  char32_t c = 0;
  while (at < text.size()) {
    // Runs of ASCII, the common case, eight bytes at a time.
    while (at + 8 <= text.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + at, 8);
      if (word & 0x8080808080808080ull)
        break;
      at += 8;
    }
    // The loop above may have consumed everything, and the decoder reads its first byte without a
    // bounds check.
    if (at < text.size() && !next_code_point(text, at, c))
      return false;
  }
  return true;
}

}  // namespace quillnest::render
