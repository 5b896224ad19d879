// The clip probe's windows over WebKitGTK: hidden windows whose views carry
// no bridge, and the clip scheme through which their pages post results.
#pragma once

#include <webkit2/webkit2.h>

#include "clip/probe_window.hpp"
#include "state/app_state.hpp"

namespace quillnest::desktop {

class GtkProbeWindows : public clip::ProbeWindows {
 public:
  explicit GtkProbeWindows(WebKitWebContext* context) : context_(context) {}
  std::unique_ptr<clip::ProbeWindow> open(const clip::ProbeWindowSpec& spec) override;
  clip::ProbeClock::time_point now() override { return clip::ProbeClock::now(); }
  void run_at(clip::ProbeClock::time_point at, std::function<void()> task) override;

 private:
  WebKitWebContext* context_;
};

// Requests of any view to clip: complete the slot of the requesting probe
// window; each is answered with status 200 and an empty body.
void register_clip_scheme(WebKitWebContext* context, PendingClips* pending);

}  // namespace quillnest::desktop
