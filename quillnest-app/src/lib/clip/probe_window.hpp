// What a clip probe needs of the desktop: a hidden web view window, its
// page-load and navigation events, script evaluation, a clock and a timer.
// The desktop layer installs the real one; tests install fakes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace quillnest::clip {

using ProbeClock = std::chrono::steady_clock;

enum class PageLoad { Started, Finished };

class ProbeWindow {
 public:
  // Dropping the handle leaves the window as it is; destroy() closes it.
  virtual ~ProbeWindow() = default;
  // Runs `script` in the page, in a script world apart from the page's own.
  // A failure is not reported.
  virtual void evaluate(const std::string& script) = 0;
  // Closes the window at once, without a close request.
  virtual void destroy() = 0;
};

struct ProbeWindowSpec {
  std::string label;
  std::string title;
  std::string url;  // loaded as an outside page
  // The main document's load events, on the event-loop thread.
  std::function<void(PageLoad event, ProbeWindow& window)> on_page_load;
  // Every navigation of the window, redirects and frames included, before
  // it happens: the navigation waits until `decide` is called (once, on the
  // event-loop thread) and takes place only with true.
  std::function<void(const std::string& uri, std::function<void(bool)> decide)> on_navigation;
};

class ProbeWindows {
 public:
  virtual ~ProbeWindows() = default;
  // Event-loop thread. Builds the window hidden, with no bridge to the
  // application; throws std::exception with the platform's text.
  virtual std::unique_ptr<ProbeWindow> open(const ProbeWindowSpec& spec) = 0;
  virtual ProbeClock::time_point now() = 0;
  // Runs `task` on the event-loop thread once `at` has come.
  virtual void run_at(ProbeClock::time_point at, std::function<void()> task) = 0;
};

// The process-wide probe windows; until the desktop installs its own, every
// window build fails.
ProbeWindows& probe_windows();
void set_probe_windows(ProbeWindows* windows);  // not owned; lives for the run

}  // namespace quillnest::clip
