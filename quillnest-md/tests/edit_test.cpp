/*
 * Checks apply_edits, which changes a Rope by a batch of edits and answers with the changed ranges
 * or an EditError. Edits count UTF-16 units of the text before the batch and come highest first,
 * while the ranges come back lowest first, in UTF-8 bytes, with old and new positions. One suite
 * takes batches that apply, the other batches that are refused and must leave the rope as it was.
 */
#include <gtest/gtest.h>

#include "doc/edit.hpp"

namespace quillnest::md {
namespace {

using Ranges = std::vector<ChangedRange>;

// A range reads old start, old end, new start, new end. In "a😀b" the emoji is units 1 to 3 but
// bytes 1 to 5, so replacing it with x gives 1, 5, 1, 2.
struct Accepted {
  const char* name;
  std::string text;
  std::vector<Edit> batch;
  std::string result;
  Ranges ranges;
};

class AcceptedBatch : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedBatch, AppliesAndReportsRanges) {
  const Accepted& c = GetParam();
  Rope rope(c.text);
  ApplyResult got = apply_edits(rope, c.batch);
  // The message is built only when the assertion fails, so std::get does not throw for a batch
  // that was applied.
  ASSERT_TRUE(std::holds_alternative<Ranges>(got)) << std::get<EditError>(got).message();
  EXPECT_EQ(std::get<Ranges>(got), c.ranges);
  EXPECT_EQ(rope.to_string(), c.result);
}

// In ranges_in_final_coordinates XYZ goes in at old offset 4, but deleting the a below it moves it
// down by one, hence the new range 3 to 6.
INSTANTIATE_TEST_SUITE_P(
    Edits, AcceptedBatch,
    ::testing::Values(
        Accepted{"empty_batch", "abc", {}, "abc", {}},
        Accepted{"touching_edits", "abcdefgh", {{"X", 5, 7}, {"Y", 2, 5}}, "abYXh", {{2, 5, 2, 3}, {5, 7, 3, 4}}},
        Accepted{"two_insertions_at_one_offset", "ab", {{"x", 0, 0}, {"y", 0, 0}}, "yxab", {{0, 0, 0, 1}, {0, 0, 1, 2}}},
        Accepted{"append_at_length", "abc", {{"!", 3, 3}}, "abc!", {{3, 3, 3, 4}}},
        Accepted{"delete_everything", "a😀b", {{"", 0, 4}}, "", {{0, 6, 0, 0}}},
        Accepted{"replace_emoji", "a😀b", {{"x", 1, 3}}, "axb", {{1, 5, 1, 2}}},
        Accepted{"insert_before_emoji", "a😀b", {{"x", 2, 2}}, "ax😀b", {{1, 1, 1, 2}}},
        Accepted{"offset_inside_pair_is_the_pair", "a😀b", {{"x", 2, 3}}, "axb", {{1, 5, 1, 2}}},
        Accepted{"carriage_return_counts", "a\r\nb", {{"x", 3, 3}}, "a\r\nxb", {{3, 3, 3, 4}}},
        Accepted{"cjk_bytes", "中文字", {{"ab", 1, 2}}, "中ab字", {{3, 6, 3, 5}}},
        Accepted{"ranges_in_final_coordinates", "abcdef", {{"XYZ", 4, 4}, {"", 0, 1}}, "bcdXYZef",
                 {{0, 1, 0, 0}, {4, 4, 3, 6}}},
        Accepted{"edits_meeting_inside_a_pair", "a😀bc", {{"", 2, 3}, {"", 0, 2}}, "bc", {{0, 1, 0, 0}, {1, 5, 0, 0}}},
        Accepted{"empty_edits_are_kept", "abc", {{"", 2, 2}, {"", 1, 1}}, "abc", {{1, 1, 1, 1}, {2, 2, 2, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
  const char* name;
  std::string text;
  std::vector<Edit> batch;
  EditError error;
  std::string message;
};

class RefusedBatch : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedBatch, ChangesNothingAndSaysWhy) {
  const Refused& c = GetParam();
  Rope rope(c.text);
  ApplyResult got = apply_edits(rope, c.batch);
  ASSERT_TRUE(std::holds_alternative<EditError>(got));
  EXPECT_EQ(std::get<EditError>(got), c.error);
  EXPECT_EQ(std::get<EditError>(got).message(), c.message);
  // Must hold even if an edit before the bad one was valid, as with 4..5 ahead of 2..1: a batch
  // applies as a whole or not at all.
  EXPECT_EQ(rope.to_string(), c.text);
}

// Order is judged before range: 1..2 followed by 9..12 on three units is reported as unsorted,
// although 9..12 also lies past the end.
INSTANTIATE_TEST_SUITE_P(
    Edits, RefusedBatch,
    ::testing::Values(
        Refused{"overlapping", "abcdefgh", {{"", 5, 7}, {"", 4, 6}}, EditError::unsorted(),
                "编辑批次必须按 start 降序且互不重叠"},
        Refused{"ascending", "abcdefgh", {{"x", 1, 2}, {"y", 4, 5}}, EditError::unsorted(),
                "编辑批次必须按 start 降序且互不重叠"},
        Refused{"unsorted_before_out_of_range", "abc", {{"x", 1, 2}, {"y", 9, 12}}, EditError::unsorted(),
                "编辑批次必须按 start 降序且互不重叠"},
        Refused{"end_before_start", "abcde", {{"x", 3, 2}}, EditError::out_of_range(3, 2, 5),
                "编辑位置越界: 3..2，文档 UTF-16 长度 5"},
        Refused{"end_past_length", "abcde", {{"x", 4, 6}}, EditError::out_of_range(4, 6, 5),
                "编辑位置越界: 4..6，文档 UTF-16 长度 5"},
        Refused{"first_bad_edit_is_reported", "abcdefghijk", {{"", 10, 12}, {"", 1, 2}}, EditError::out_of_range(10, 12, 11),
                "编辑位置越界: 10..12，文档 UTF-16 长度 11"},
        Refused{"length_counts_surrogate_pairs", "😀", {{"", 0, 3}}, EditError::out_of_range(0, 3, 2),
                "编辑位置越界: 0..3，文档 UTF-16 长度 2"},
        Refused{"later_bad_edit_spares_earlier", "abcde", {{"x", 4, 5}, {"y", 2, 1}}, EditError::out_of_range(2, 1, 5),
                "编辑位置越界: 2..1，文档 UTF-16 长度 5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillnest::md
