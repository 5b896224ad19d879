// The usage event "close", posted by the native side when the main window is
// destroyed, just before the program ends.
#pragma once

#include "app.hpp"

namespace quillnest::online {

// Sends the close event when telemetry is built in, the page's statistics
// switch is on and an id can be had; waits at most the close limit (3 s) for
// the server. Never fails; the caller ends the program afterwards.
void report_close_on_destroy(const App& app);

}  // namespace quillnest::online
