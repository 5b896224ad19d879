#include "page_calls.hpp"

#include <gtest/gtest.h>

namespace quillnest::desktop::calls {
namespace {

// The web process names where a call lies; the program trusts none of it.
TEST(StagedCall, OnlyThreeNumbersInsideTheMemoryAreTaken) {
  const std::optional<StagedCall> call = parse_staged(staged_text({7, 100, 23}), 1000);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->generation, 7u);
  EXPECT_EQ(call->offset, 100u);
  EXPECT_EQ(call->length, 23u);
  EXPECT_TRUE(parse_staged("@1 1000 0", 1000)) << "an empty stretch at the very end";
  EXPECT_TRUE(parse_staged("@1 0 1000", 1000));

  for (const char* text : {
           "", "@", "@1", "@1 2", "1 2 3", "{\"cmd\":\"x\"}",             // not a staged call
           "@1 2 3 ", "@1  2 3", "@ 1 2 3", "@1 2 3 4", "@1 2 3x",         // not exactly three numbers
           "@-1 2 3", "@1 +2 3", "@1 0x10 3", "@1 2 3.0",                  // not plain decimals
           "@1 1001 0", "@1 0 1001", "@1 999 2", "@1 500 501",              // past the end
           "@1 18446744073709551615 2", "@1 2 18446744073709551615",        // wrapping around
           "@1 18446744073709551616 0", "@99999999999999999999 0 0"}) {     // out of range
    EXPECT_FALSE(parse_staged(text, 1000)) << text;
  }
}

}  // namespace
}  // namespace quillnest::desktop::calls
