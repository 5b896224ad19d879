// The per-name window of usage events, on a clock the test moves.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "online/event_throttle.hpp"

namespace quillnest {
namespace {

using namespace std::chrono_literals;
using Clock = online::EventThrottle::Clock;

struct ManualClock {
  Clock::time_point now = Clock::time_point(1000s);
  online::EventThrottle throttle{[this] { return now; }};
};

TEST(EventThrottle, WindowRunsSixtySecondsFromTheLastAcceptedSend) {
  ManualClock c;
  EXPECT_TRUE(c.throttle.should_send("launch"));
  c.now += 59s;
  EXPECT_FALSE(c.throttle.should_send("launch"));
  c.now += 999'999'999ns;  // 59.999999999 s
  EXPECT_FALSE(c.throttle.should_send("launch"));
  c.now += 1ns;  // exactly 60 s
  EXPECT_TRUE(c.throttle.should_send("launch"));
}

TEST(EventThrottle, RefusedCallsDoNotMoveTheWindow) {
  ManualClock c;
  std::vector<int> accepted;
  for (int t = 0; t <= 180; t += 30) {
    if (c.throttle.should_send("heartbeat")) accepted.push_back(t);
    c.now += 30s;
  }
  EXPECT_EQ(accepted, (std::vector<int>{0, 60, 120, 180}));
}

TEST(EventThrottle, NamesAreIndependentAndCompareByteForByte) {
  ManualClock c;
  for (const char* name : {"close", "Close", "close ", "", "launch", "heartbeat"})
    EXPECT_TRUE(c.throttle.should_send(name)) << '"' << name << '"';
  for (const char* name : {"close", "Close", "close ", "", "launch", "heartbeat"})
    EXPECT_FALSE(c.throttle.should_send(name)) << '"' << name << '"';
}

TEST(EventThrottle, ClockReadingEarlierThanTheEntryCountsAsNoTime) {
  ManualClock c;
  EXPECT_TRUE(c.throttle.should_send("launch"));
  c.now -= 10s;
  EXPECT_FALSE(c.throttle.should_send("launch"));
  c.now += 10s + 60s;
  EXPECT_TRUE(c.throttle.should_send("launch"));
}

TEST(EventThrottle, OfManySimultaneousCallsOneIsAccepted) {
  online::EventThrottle throttle;
  std::atomic<int> accepted{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      if (throttle.should_send("launch")) ++accepted;
    });
  go.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(accepted.load(), 1);
}

}  // namespace
}  // namespace quillnest
