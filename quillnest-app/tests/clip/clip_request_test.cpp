#include <gtest/gtest.h>

#include "clip/clip_request.hpp"

namespace quillnest::clip {
namespace {

TEST(ClipPayload, DecodesEitherAlphabetWithOrWithoutPadding) {
  const std::pair<const char*, const char*> valid[] = {
      {"", ""},
      {"YQ", "a"},
      {"YQ==", "a"},
      {"YWI", "ab"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"-_8", "\xfb\xff"},
      {"+/8=", "\xfb\xff"},
      {"-/8", "\xfb\xff"},  // the alphabets may even mix
      {"eyJ0aXRsZSI6IumhtSJ9", "{\"title\":\"页\"}"},
  };
  for (auto [text, bytes] : valid) {
    auto decoded = decode_clip_payload(text);
    ASSERT_TRUE(decoded.has_value()) << text;
    EXPECT_EQ(*decoded, bytes) << text;
  }
  for (const char* text : {"Y", "YWJjZ", "YQ=", "YQ===", "YWI==", "YW=I", "=", "====", "YWJj====", "YQ==YQ==",
                           "YR", "YWJ", "YW I", "YW.I", "YW%3D", "YQ\n"}) {
    EXPECT_FALSE(decode_clip_payload(text).has_value()) << text;
  }
}

class ClipRequestTest : public ::testing::Test {
 protected:
  ClipRequestTest() {
    pending.slots.emplace("c0-ab12", ClipSlot{"clip-probe-c0", ClipSender([this](std::optional<std::string> text) {
                                                received.push_back(text.value_or("<discarded>"));
                                              })});
  }
  PendingClips pending;
  std::vector<std::string> received;
};

TEST_F(ClipRequestTest, CompletesOnlyTheSlotOfTheRequestingWindow) {
  struct Case {
    const char* uri;
    const char* label;
  };
  // Each leaves the slot in place.
  const Case ignored[] = {
      {"clip://localhost/c0-ab12", "clip-probe-c0"},             // no query
      {"clip://localhost/c0-zz99?YQ", "clip-probe-c0"},          // no such slot
      {"clip://localhost/c0?YQ", "clip-probe-c0"},               // the id without its token
      {"clip://localhost/c0-ab12?Y*Q", "clip-probe-c0"},         // outside both alphabets
      {"clip://localhost/c0-ab12?_w", "clip-probe-c0"},          // 0xFF: not UTF-8
      {"clip://localhost/c0-ab12?YQ", "main"},                   // the application's own view
      {"clip://localhost/c0-ab12?YQ", "clip-probe-c1"},          // another probe's page
      {"not a url", "clip-probe-c0"},
  };
  for (const Case& c : ignored) {
    handle_clip_request(pending, c.uri, c.label);
    EXPECT_EQ(pending.slots.size(), 1u) << c.uri;
  }
  EXPECT_TRUE(received.empty());

  handle_clip_request(pending, "clip://localhost//c0-ab12?5pGY6KaB", "clip-probe-c0");
  EXPECT_EQ(received, std::vector<std::string>{"摘要"});
  EXPECT_TRUE(pending.slots.empty());
  handle_clip_request(pending, "clip://localhost/c0-ab12?YQ", "clip-probe-c0");  // a second result
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(ClipRequestTest, AnOversizedPayloadIsRefused) {
  std::string huge(8 * 1024 * 1024 + 300, 'Q');
  handle_clip_request(pending, "clip://localhost/c0-ab12?" + huge, "clip-probe-c0");
  EXPECT_EQ(pending.slots.size(), 1u);
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace quillnest::clip
