#include "ring_space.hpp"

#include <gtest/gtest.h>

namespace quillnest::desktop {
namespace {

TEST(RingSpace, StartsOverWheneverNothingIsInFlight) {
  RingSpace ring(100);
  EXPECT_EQ(ring.take(40), 0u);
  EXPECT_EQ(ring.take(30), 40u);
  ring.give_back(0);
  ring.give_back(40);
  EXPECT_TRUE(ring.empty());
  EXPECT_EQ(ring.take(90), 0u);
}

TEST(RingSpace, WrapsAroundTheOldestAndRefusesWhatDoesNotFit) {
  RingSpace ring(100);
  EXPECT_EQ(ring.take(40), 0u);
  EXPECT_EQ(ring.take(40), 40u);
  EXPECT_EQ(ring.take(30), std::nullopt) << "20 free at the end, none before the oldest";
  ring.give_back(0);
  EXPECT_EQ(ring.take(30), 0u) << "wraps to the start";
  EXPECT_EQ(ring.take(20), std::nullopt) << "only 10 left between the newest and the oldest";
  EXPECT_EQ(ring.take(10), 30u);
  EXPECT_EQ(ring.take(101), std::nullopt);
}

TEST(RingSpace, SpaceGivenBackOutOfOrderIsFreedOnceTheOlderIsBack) {
  RingSpace ring(100);
  EXPECT_EQ(ring.take(50), 0u);
  EXPECT_EQ(ring.take(50), 50u);
  ring.give_back(50);
  EXPECT_EQ(ring.take(10), std::nullopt) << "the older piece still holds the start";
  ring.give_back(0);
  EXPECT_TRUE(ring.empty());
  EXPECT_EQ(ring.take(100), 0u);
}

TEST(RingSpace, EmptyTextsStillGetPlacesOfTheirOwn) {
  RingSpace ring(4);
  EXPECT_EQ(ring.take(0), 0u);
  EXPECT_EQ(ring.take(0), 1u);
  ring.give_back(1);
  ring.give_back(0);
  EXPECT_TRUE(ring.empty());
}

}  // namespace
}  // namespace quillnest::desktop
