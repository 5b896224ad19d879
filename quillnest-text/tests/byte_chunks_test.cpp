#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/byte_chunks.hpp"
#include "text/utf8.hpp"

namespace quillnest::text {
namespace {

std::size_t find_either_byte_by_byte(std::string_view s, std::size_t at, char a, char b) {
  while (at < s.size() && s[at] != a && s[at] != b) ++at;
  return at;
}

std::size_t find_text_stop_byte_by_byte(std::string_view s, std::size_t at, char a, char b) {
  while (at < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[at]);
    if (c == a || c == b || c < 0x20) break;
    const std::size_t n = utf8_sequence_length(s, at);
    if (n == 0) break;
    at += n;
  }
  return at;
}

struct Tags {
  std::uint64_t characters = 0;
  std::vector<std::size_t> brackets;
  bool operator==(const Tags&) const = default;
};

Tags scan_tags_byte_by_byte(std::string_view s) {
  Tags out;
  bool in_tag = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<' || s[i] == '>') {
      in_tag = s[i] == '<';
      out.brackets.push_back(i);
    } else if (!in_tag && (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      ++out.characters;
    }
  }
  return out;
}

std::vector<ChunkWidth> widths() {
  std::vector<ChunkWidth> out;
  for (ChunkWidth width : {ChunkWidth::k16, ChunkWidth::k32})
    if (has_chunk_width(width)) out.push_back(width);
  return out;
}

// Texts long enough for the widest chunks four at a time, and every length
// around the chunk widths.
const std::size_t kSizes[] = {0, 1, 15, 16, 17, 31, 32, 33, 127, 128, 129, 200};

TEST(FindEither, FindsTheFirstOfTwoBytesAtEveryPosition) {
  const std::string stops = std::string("<>\0\x80", 4);
  for (ChunkWidth width : widths()) {
    for (std::size_t size : kSizes) {
      for (std::size_t position = 0; position < size; ++position) {
        for (char stop : stops) {
          // Neighbouring bytes (; = ? and NUL, 0x80 unless named) never stop it.
          std::string text(size, ';');
          for (std::size_t i = 0; i < size; i += 3) text[i] = i % 2 ? '=' : '?';
          text[position] = stop;
          if (position + 1 < size) text.back() = '>';  // a later stop never wins over the first
          for (std::size_t from : {0, 1, 17}) {
            if (from > size) continue;
            for (auto [a, b] : {std::pair{'<', '>'}, std::pair{'"', '\\'}}) {
              const std::size_t expected = find_either_byte_by_byte(text, from, a, b);
              EXPECT_EQ(find_either(text, from, a, b, width), expected)
                  << "width " << static_cast<int>(width) << " size " << size << " from " << from << " at "
                  << position << " byte " << static_cast<int>(static_cast<unsigned char>(stop));
              EXPECT_EQ(find_either(text, from, a, b), expected);
            }
          }
        }
      }
    }
  }
}

// Each piece at every position: characters outside ASCII that it steps over
// (across the chunk edges too), and the bytes it stops at.
TEST(FindTextStop, StepsOverSequencesAndStopsAtEveryPosition) {
  const std::string pieces[] = {
      "é", "中", "😀", "\xf4\x8f\xbf\xbf", "\x7f", " ",      // stepped over
      "\"", "\\", std::string(1, '\0'), "\x1f", "\n",        // named or control
      "\x80", "\xbf", "\xc0\xaf", "\xc1\xbf", "\xe0\x9f\xbf",  // not well-formed
      "\xed\xa0\x80", "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff",
      "\xe4\xb8", "\xf0\x9f\x98",                               // cut short
  };
  // Mixed text around the piece: plain runs and characters of each length.
  const std::string units[] = {"a", "中", "é", "a", "a", "😀", "a"};
  auto mixed = [&](std::string text, std::size_t size) {
    for (std::size_t i = 0; text.size() + units[i % 7].size() <= size; ++i) text += units[i % 7];
    return text + std::string(size - text.size(), 'b');
  };
  for (ChunkWidth width : widths()) {
    for (std::size_t size : kSizes) {
      for (std::size_t position = 0; position <= size; ++position) {
        for (const std::string& piece : pieces) {
          const std::string text = mixed(mixed("", position) + piece, size + piece.size());
          for (std::size_t from : {0, 1}) {  // the text starts with "a"
            if (from > position) continue;
            const std::size_t expected = find_text_stop_byte_by_byte(text, from, '"', '\\');
            EXPECT_EQ(find_text_stop(text, from, '"', '\\', width), expected)
                << "width " << static_cast<int>(width) << " size " << size << " at " << position << " from "
                << from << " piece " << ::testing::PrintToString(piece);
            EXPECT_EQ(find_text_stop(text, from, '"', '\\'), expected);
          }
        }
      }
    }
  }
}

// Each piece at every position in mixed text and around the chunk edges:
// brackets opening and closing tags, a "<" inside a tag, a ">" outside one,
// characters of every length inside and outside, a long tag without
// brackets (crossed four chunks at a time).
TEST(ScanTags, CountsCharactersOutsideTagsAndFindsEveryBracket) {
  const std::string pieces[] = {"<", ">", "<p>", "</p>", "<a<b>", ">>", "<img src=\"x\">", "中", "😀", "é",
                                "<" + std::string(300, 'x') + ">", "\xbf"};
  const std::string units[] = {"a", "中", "<", "é", ">", "😀", "a", "<b>"};
  for (ChunkWidth width : widths()) {
    for (std::size_t size : kSizes) {
      for (std::size_t position = 0; position <= size; ++position) {
        for (const std::string& piece : pieces) {
          std::string text;
          for (std::size_t i = 0; text.size() < position; ++i) text += units[i % 8];
          text += piece;
          for (std::size_t i = 3; text.size() < position + piece.size() + size; ++i) text += units[i % 8];
          const Tags expected = scan_tags_byte_by_byte(text);
          Tags got, widest;
          got.characters = scan_tags(text, got.brackets, width);
          widest.characters = scan_tags(text, widest.brackets);
          EXPECT_EQ(got, expected) << "width " << static_cast<int>(width) << " size " << size << " at " << position
                                   << " piece " << ::testing::PrintToString(piece);
          EXPECT_EQ(widest, expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillnest::text
