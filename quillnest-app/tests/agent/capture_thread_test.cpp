/*
 * Tests the switch that the capture loop sleeps on, first alone and then with the loop running on
 * its own thread. Switching on wakes the waiting loop, whose passes then capture logs written from
 * that moment on. The tests use real threads and real time, so an expected wake-up gets several
 * seconds, while an expected silence is watched only briefly.
 */
#include "agent/capture_thread.hpp"

#include <future>
#include <thread>

#include "agent/agent_fixture.hpp"
#include "agent/capture_switch.hpp"

namespace quillnest::agent {
namespace {

using namespace testing;  // the fixture, its log makers and time literals

bool finishes(std::future<void>& f) { return f.wait_for(5s) == std::future_status::ready; }

TEST(CaptureSwitch, ASwitchOnIsNeverLostAndASwitchOffWakesNobody) {
  std::stop_source stop;
  {
    // The loop found the switch off, then it flipped on before the loop waited.
    CaptureSwitch capture;
    capture.set(true);
    auto waiting = std::async(std::launch::async, [&] { capture.wait_while_off(stop.get_token()); });
    EXPECT_TRUE(finishes(waiting));
  }
  {
    CaptureSwitch capture;
    auto waiting = std::async(std::launch::async, [&] { capture.wait_while_off(stop.get_token()); });
    // Gives the other thread time to reach its wait, so that set meets a waiter here, unlike in
    // the first block.
    std::this_thread::sleep_for(20ms);
    capture.set(false);
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    capture.set(true);
    EXPECT_TRUE(finishes(waiting));
  }
}

using CaptureThread = AgentFixture;

TEST_F(CaptureThread, SwitchingOnWakesTheThreadAndItsPassesCaptureNewConversations) {
  // Written before the switch goes on, so it counts as history and must not turn up in the event.
  write_log(".claude/projects/p/history.jsonl", claude_log("old", "talk", "History"));
  std::jthread loop([this](std::stop_token stop) { run_capture_loop(app.app(), 50ms, stop); });
  std::this_thread::sleep_for(100ms);  // waiting, capture off: no pass
  EXPECT_TRUE(app.host().events().empty());

  ASSERT_TRUE(app.invoke("agent_set_enabled", R"({"enabled":true})").ok);
  // write_log dates the file an hour back by default, so it is already quiet enough for the next
  // pass.
  write_log(".claude/projects/p/new.jsonl", claude_log("new", "talk", "Fresh"));
  // Polls instead of sleeping for a fixed time: the test ends soon after the event arrives, and a
  // loop that never delivers fails after ten seconds.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (app.host().events().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  std::vector<quillnest::testing::Delivery> events = app.host().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "quillnest://agent-captured");
  EXPECT_NE(events[0].body.find("/Fresh "), std::string::npos) << events[0].body;  // history is left alone

  ASSERT_TRUE(app.invoke("agent_set_enabled", R"({"enabled":false})").ok);
  // The jthread joins when it leaves scope at the end of the test body, before the fixture and the
  // application it uses are destroyed.
  loop.request_stop();
}

}  // namespace
}  // namespace quillnest::agent
