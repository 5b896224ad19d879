#include "clip/probe_window.hpp"

#include <atomic>
#include <stdexcept>

namespace quillnest::clip {

namespace {

class NoProbeWindows : public ProbeWindows {
 public:
  std::unique_ptr<ProbeWindow> open(const ProbeWindowSpec&) override {
    throw std::runtime_error("no window system");
  }
  ProbeClock::time_point now() override { return ProbeClock::now(); }
  void run_at(ProbeClock::time_point, std::function<void()>) override {}
};

std::atomic<ProbeWindows*> installed{nullptr};

}  // namespace

ProbeWindows& probe_windows() {
  static NoProbeWindows none;
  ProbeWindows* w = installed.load();
  return w ? *w : none;
}

void set_probe_windows(ProbeWindows* windows) { installed.store(windows); }

}  // namespace quillnest::clip
