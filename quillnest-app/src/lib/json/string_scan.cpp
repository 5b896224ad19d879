#include "json/string_scan.hpp"

#include "text/byte_chunks.hpp"
#include "text/utf8.hpp"

namespace quillnest::json {

std::size_t literal_run_end(std::string_view s, std::size_t at) {
  // ASCII runs between characters outside it shorter than this are passed
  // byte by byte: in prose in Chinese a search of their own costs more.
  constexpr int kShortRun = 16;
  for (;;) {
    at = text::find_stop_byte(s, at, {'"', '\\', text::kControlOrNotAscii});
    for (int plain = 0; at < s.size() && plain < kShortRun;) {
      const unsigned char c = static_cast<unsigned char>(s[at]);
      if (c >= 0x80) {
        const std::size_t n = text::utf8_sequence_length(s, at);
        if (n == 0) return at;
        at += n;
        plain = 0;
        continue;
      }
      if (c == '"' || c == '\\' || c < 0x20) return at;
      ++at;
      ++plain;
    }
    if (at == s.size()) return at;
  }
}

std::size_t find_quote_or_backslash(std::string_view s, std::size_t at) {
  return text::find_stop_byte(s, at, {'"', '\\', text::kNoneBelow});
}

}  // namespace quillnest::json
