#include <gtest/gtest.h>

#include "doc/front_matter.hpp"

namespace quillnest::md {
namespace {

TEST(FrontMatterEnd, Table) {
  const std::vector<std::pair<std::string, std::uint64_t>> cases = {
      {"---\ntitle: x\n---\nbody", 17},
      {"---\r\na\r\n...\r\n", 13},
      {"---\n\n---\n", 0},
      {"---", 0},
      {"---\nkey: v", 0},
      {" ---\na\n---\n", 0},
      {"---  \na: 1\n---", 14},
      {"# title\n---\n", 0},
      {"", 0},
  };
  for (const auto& [text, end] : cases) EXPECT_EQ(front_matter_end(text), end) << text;
}

}  // namespace
}  // namespace quillnest::md
