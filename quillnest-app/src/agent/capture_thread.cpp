/*
 * Drives the capture passes. The loop repeats single turns, each being either a wait for the
 * switch or a sleep followed by one pass, and catches whatever a turn throws.
 */
#include "agent/capture_thread.hpp"

#include <exception>
#include <string>

#include "agent/capture_pass.hpp"
#include "log/log.hpp"

namespace quillnest::agent {

namespace {

void loop_turn(App& app, std::chrono::milliseconds interval, std::stop_token stop) {
  CaptureSwitch& capture = app.state.capture_switch;
  if (!capture.on()) {
    // Returns without a pass, so the next turn starts with a full sleep.
    capture.wait_while_off(stop);
    return;
  }
  capture.sleep(interval, stop);
  // Checked again because the switch may have gone off, or a stop been requested, during the
  // sleep.
  if (stop.stop_requested() || !capture.on()) return;
  capture_once(app);
}

}  // namespace

void run_capture_loop(App& app, std::chrono::milliseconds interval, std::stop_token stop) {
  while (!stop.stop_requested()) {
    try {
      loop_turn(app, interval, stop);
    } catch (const std::exception& e) {
      log::warn(log::kAgentTarget, std::string("对话收集失败: ") + e.what());
    } catch (...) {
      log::warn(log::kAgentTarget, "对话收集失败");
    }
  }
}

void capture_thread_main(App& app) {
  for (;;) run_capture_loop(app, kCaptureInterval, std::stop_token{});  // that token is never stopped
}

}  // namespace quillnest::agent
