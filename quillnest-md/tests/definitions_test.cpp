#include <gtest/gtest.h>

#include "doc/definitions.hpp"

namespace quillnest::md {
namespace {

TEST(MayHoldDefinitions, Table) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"plain text\n\nmore", false},
      {"[a]: /x", true},
      {"para\n   [a]: /x", true},
      {"[^note]: text", true},
      {"> [a]: /x", true},
      {">>[a]: /x", true},
      {"- [a]: /x", true},
      {"1. > * [^f]: in a list in a quote", true},
      {"- item\n\n  [a]: /x", true},
      {"[multi\nline]: /x", true},
      {"[a\rb]: /x", true},
      {"see a[i]: the element", false},
      {"x [a]: y", false},
      {"# [a]: heading", false},
      {"`d[k]: v` and [b]: c", false},
      {"\\[escaped]: not a label start", true},
      {"[a] text [b]: x", true},
      {"a]: x", true},
  };
  for (const auto& [text, suspect] : cases) EXPECT_EQ(may_hold_definitions(text), suspect) << text;
}

}  // namespace
}  // namespace quillnest::md
