// The capture thread: while capture is on, a pass every 10 seconds; while
// it is off, a wait on the capture switch.
#pragma once

#include <chrono>
#include <stop_token>

#include "app.hpp"

namespace quillnest::agent {

inline constexpr std::chrono::milliseconds kCaptureInterval{10'000};

// The thread's body; never returns.
[[noreturn]] void capture_thread_main(App& app);

// The loop itself, until `stop` is requested (a run never requests it). A
// pass starts `interval` after the switch is found on or the previous pass
// ended; switching off during the sleep cancels the coming pass. Nothing
// escapes a turn: a failure is logged and the loop goes on.
void run_capture_loop(App& app, std::chrono::milliseconds interval, std::stop_token stop);

}  // namespace quillnest::agent
