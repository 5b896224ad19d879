#include <gtest/gtest.h>

#include "line_index/line_index.hpp"

namespace quillnest::md {
namespace {

TEST(LineIndex, OnlyLineFeedsStartLines) {
  const LineIndex index = build_line_index("ab\ncd\r\nef\rgh\n");
  EXPECT_EQ(index.starts, (std::vector<std::uint64_t>{0, 3, 7, 13}));
  EXPECT_EQ(index.len, 13u);
}

TEST(LineIndex, LineOfOffset) {
  const LineIndex index = build_line_index("first\nsecond\n\nfourth");
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases = {
      {0, 1}, {5, 1}, {6, 2}, {12, 2}, {13, 3}, {14, 4}, {20, 4}};
  for (const auto& [offset, line] : cases) EXPECT_EQ(line_of(index, offset), line) << offset;
}

TEST(LineIndex, EmptyText) {
  const LineIndex index = build_line_index("");
  EXPECT_EQ(index.starts, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(line_of(index, 0), 1u);
}

}  // namespace
}  // namespace quillnest::md
