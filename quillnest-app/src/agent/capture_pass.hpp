// One capture pass: every conversation file that grew past its recorded
// size and has been quiet for 90 seconds becomes a note.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app.hpp"

namespace quillnest::agent {

inline constexpr std::chrono::seconds kQuietPeriod{90};
inline constexpr const char* kCapturedEvent = "quillnest://agent-captured";

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// Lists the conversation files, converts the due ones into notes under
// `root` (history files never), records each converted file's size as
// measured before its conversion (also when it failed), saves agent.json
// when the record changed or the last save failed, and then sends
// kCapturedEvent with the written notes. Answers those notes, in order.
//
// Conversions run outside the store's lock, so that the status and the
// switch never wait for a backlog; `conversions` keeps the history import
// from running beside them.
std::vector<std::string> run_capture_pass(App& app, const std::string& root, const WallClock& now);

// A pass in the resolved workspace; none when the root cannot be resolved.
void capture_once(App& app);

}  // namespace quillnest::agent
