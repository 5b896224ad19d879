#include <gtest/gtest.h>

#include "documents/line_ends.hpp"

namespace quillnest::documents {
namespace {

TEST(DocLineEnds, FileTextBecomesLfAndComesBackInItsStyle) {
  const struct {
    std::string file, lf;
    LineEnds style;
    std::string saved;  // the file written back from `lf`
  } cases[] = {
      {"", "", LineEnds::Lf, ""},
      {"a", "a", LineEnds::Lf, "a"},
      {"a\nb\n", "a\nb\n", LineEnds::Lf, "a\nb\n"},
      {"a\r\nb\r\n", "a\nb\n", LineEnds::CrLf, "a\r\nb\r\n"},
      {"a\rb\r", "a\nb\n", LineEnds::Cr, "a\rb\r"},
      {"\r\n\r\n", "\n\n", LineEnds::CrLf, "\r\n\r\n"},
      {"a\r\nb\nc\r\n", "a\nb\nc\n", LineEnds::CrLf, "a\r\nb\r\nc\r\n"},  // the most frequent wins
      {"a\r\nb\n", "a\nb\n", LineEnds::Lf, "a\nb\n"},                      // a tie keeps LF
      {"a\r\r\nb", "a\n\nb", LineEnds::CrLf, "a\r\n\r\nb"},
      {"\xef\xbb\xbfx\r\n", "\xef\xbb\xbfx\n", LineEnds::CrLf, "\xef\xbb\xbfx\r\n"},
  };
  for (const auto& c : cases) {
    LfText lf = to_lf(c.file);
    EXPECT_EQ(lf.text, c.lf) << c.file;
    EXPECT_EQ(lf.style, c.style) << c.file;
    EXPECT_EQ(with_line_ends(lf.text, lf.style), c.saved) << c.file;
  }
}

}  // namespace
}  // namespace quillnest::documents
