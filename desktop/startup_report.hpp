// Start-up timings for the start-up benchmark, kept only while
// QUILLNEST_REPORT_FIRST_FRAME is set. Shared with the benchmark's bare
// window, so that both report the same phases the same way.
#pragma once

#include <webkit2/webkit2.h>

namespace quillnest::desktop::startup_report {

bool enabled();
// Notes the wall-clock time of a native phase (a static name).
void mark(const char* phase);
// Once the view has loaded its page and `ready` (a script expression) holds,
// waits for two frames and writes one line to standard output: "first-frame"
// then "phase=epoch-ms" for each native phase and each page phase (the
// page's own marks and its navigation and resource timings). Then, once
// `shown` holds as well (what fills in after the first frame), one more line:
// "shown=epoch-ms".
void report_first_frame(WebKitWebView* view, const char* ready, const char* shown);

}  // namespace quillnest::desktop::startup_report
