#include <gtest/gtest.h>

#include <string>

#include "text/byte_chunks.hpp"

namespace quillnest::text {
namespace {

std::size_t find_byte_by_byte(std::string_view s, std::size_t at, StopBytes stops) {
  for (; at < s.size(); ++at) {
    const signed char c = static_cast<signed char>(s[at]);
    if (c == stops.a || c == stops.b || c < stops.below) break;
  }
  return at;
}

// Each stop byte at every position of texts long enough for the widest
// chunks four at a time, searched from several starts, with each width the
// machine has; bytes next to the stops (0x1f/0x20, 0x7f/0x80, a and b's
// neighbours) must never stop a search that does not name them.
TEST(FindStopByte, FindsTheFirstStopAtEveryPosition) {
  const StopBytes searches[] = {{'"', '\\', kControlOrNotAscii}, {'<', '>', kNoneBelow}};
  const std::string stops = std::string("\"\\<>\x1f\x80\xff", 7) + std::string(1, '\0');
  const std::string plain = "a !#=?[]\x20\x7f";
  for (ChunkWidth width : {ChunkWidth::k16, ChunkWidth::k32}) {
    if (!has_chunk_width(width)) continue;
    for (std::size_t size : {0, 1, 31, 32, 33, 127, 128, 129, 200}) {
      std::string text(size, ' ');
      for (std::size_t i = 0; i < size; ++i) text[i] = plain[i % plain.size()];
      for (const StopBytes& search : searches) {
        for (std::size_t from : {0, 1, 17}) {
          if (from > size) continue;
          EXPECT_EQ(find_stop_byte(text, from, search, width), size) << size;
          for (std::size_t position = from; position < size; ++position) {
            for (char stop : stops) {
              std::string with_stop = text;
              with_stop[position] = stop;
              if (position + 1 < size) with_stop.back() = '<';  // a later stop never wins over the first
              const std::size_t expected = find_byte_by_byte(with_stop, from, search);
              EXPECT_EQ(find_stop_byte(with_stop, from, search, width), expected)
                  << "width " << static_cast<int>(width) << " size " << size << " from " << from << " at "
                  << position << " byte " << static_cast<int>(static_cast<unsigned char>(stop));
              EXPECT_EQ(find_stop_byte(with_stop, from, search), expected);
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillnest::text
