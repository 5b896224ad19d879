// apply_edits against a model that edits a UTF-16 string directly.
#include <gtest/gtest.h>

#include <random>

#include "doc/edit.hpp"
#include "utf16_reference.hpp"

namespace quillnest::md {
namespace {

using test::to_utf16;
using test::to_utf8;

const std::vector<std::string> kPieces = {"a", "Z", " ", "\n", "\r\n", "中", "文", "😀", "𝄞", "é", "\t", "xyz"};

std::string random_text(std::mt19937& rng, std::size_t pieces) {
  std::string s;
  for (std::size_t i = 0; i < pieces; ++i) s += kPieces[rng() % kPieces.size()];
  return s;
}

// A UTF-16 offset never inside a pair moves to the pair's start, as the
// engine reads it.
std::size_t snap(const std::u16string& s, std::size_t at) {
  return (at > 0 && at < s.size() && s[at] >= 0xDC00 && s[at] <= 0xDFFF) ? at - 1 : at;
}

std::vector<Edit> random_batch(std::mt19937& rng, std::uint64_t len) {
  std::vector<std::uint64_t> cuts;
  const std::size_t count = rng() % 5;
  for (std::size_t i = 0; i < 2 * count; ++i) cuts.push_back(len == 0 ? 0 : rng() % (len + 1));
  std::sort(cuts.begin(), cuts.end(), std::greater<>());
  std::vector<Edit> batch;
  for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
    batch.push_back(Edit{random_text(rng, rng() % 3), cuts[i + 1], cuts[i]});
  }
  return batch;
}

TEST(ApplyEditsProperty, MatchesUtf16Model) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 120; ++round) {
    const std::string text = random_text(rng, rng() % 4000);
    Rope rope(text);
    std::u16string model = to_utf16(text);
    for (int step = 0; step < 20; ++step) {
      const std::vector<Edit> batch = random_batch(rng, model.size());
      ApplyResult got = apply_edits(rope, batch);
      ASSERT_TRUE(std::holds_alternative<std::vector<ChangedRange>>(got));
      const auto& ranges = std::get<std::vector<ChangedRange>>(got);
      ASSERT_EQ(ranges.size(), batch.size());

      // Offsets are read in the text before the batch, then applied top down.
      std::vector<ChangedRange> expected;
      std::vector<std::pair<std::size_t, std::size_t>> spans;
      for (const Edit& e : batch) {
        spans.emplace_back(snap(model, e.start), snap(model, e.end));
        expected.push_back(ChangedRange{to_utf8(model.substr(0, spans.back().first)).size(),
                                        to_utf8(model.substr(0, spans.back().second)).size(), 0, 0});
      }
      for (std::size_t i = 0; i < batch.size(); ++i) {
        model.replace(spans[i].first, spans[i].second - spans[i].first, to_utf16(batch[i].insert));
      }
      const std::string after = to_utf8(model);
      ASSERT_EQ(rope.to_string(), after);
      ASSERT_EQ(rope.len_utf16(), model.size());
      // Each replacement sits in the final text where the unchanged text
      // before it ends, which the old start plus the size changes below it
      // give.
      std::int64_t shift = 0;
      for (std::size_t i = expected.size(); i-- > 0;) {
        ChangedRange& r = expected[i];
        r.new_start = r.old_start + shift;
        r.new_end = r.new_start + batch[i].insert.size();
        shift += static_cast<std::int64_t>(batch[i].insert.size()) - static_cast<std::int64_t>(r.old_end - r.old_start);
      }
      std::reverse(expected.begin(), expected.end());
      ASSERT_EQ(ranges, expected) << "round " << round << " step " << step;
    }
  }
}

TEST(ApplyEditsProperty, RefusedBatchesLeaveTheRopeAlone) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const std::string text = random_text(rng, rng() % 200);
    Rope rope(text);
    const std::uint64_t len = rope.len_utf16();
    std::vector<Edit> batch = random_batch(rng, len);
    batch.push_back(Edit{"x", len + 1 + rng() % 3, len + 5});  // out of range, sorted last
    if (rng() % 2) std::reverse(batch.begin(), batch.end());
    ApplyResult got = apply_edits(rope, batch);
    ASSERT_TRUE(std::holds_alternative<EditError>(got));
    ASSERT_EQ(rope.to_string(), text);
  }
}

}  // namespace
}  // namespace quillnest::md
