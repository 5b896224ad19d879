// The clip probe's windows over WebKitGTK: hidden windows whose views carry
// no bridge, and the clip scheme through which their pages post results.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "clip/probe_window.hpp"
#include "clip_proxy.hpp"
#include "state/app_state.hpp"

namespace quillnest::desktop {

// The clip guard module of the clip views' web processes, built beside the
// executable.
inline constexpr const char* kClipExtensionFolder = "clip-extension";
inline constexpr const char* kClipExtensionFile = "libquillnest-clip.so";

// The probe views share a web context of their own, built with the first of
// them: site data in memory only, every connection through a ClipProxy, the
// clip guard module in their web processes, and the clip scheme, whose
// requests complete the slot of the requesting probe window (each answered
// with status 200 and an empty body). Without the module (`extension_dir`
// none) no window is built.
class GtkProbeWindows : public clip::ProbeWindows {
 public:
  GtkProbeWindows(PendingClips* pending, std::optional<std::string> extension_dir, ClipNetworkRules rules = {})
      : pending_(pending), extension_dir_(std::move(extension_dir)), rules_(std::move(rules)) {}
  std::unique_ptr<clip::ProbeWindow> open(const clip::ProbeWindowSpec& spec) override;
  clip::ProbeClock::time_point now() override { return clip::ProbeClock::now(); }
  void run_at(clip::ProbeClock::time_point at, std::function<void()> task) override;
  // None until the first window.
  const ClipProxy* proxy() const { return proxy_.get(); }

 private:
  WebKitWebContext* context();

  PendingClips* pending_;
  std::optional<std::string> extension_dir_;
  ClipNetworkRules rules_;
  std::unique_ptr<ClipProxy> proxy_;
  WebKitWebContext* context_ = nullptr;
};

}  // namespace quillnest::desktop
