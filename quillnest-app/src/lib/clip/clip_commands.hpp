// The web clip's command: link_clip_probe.
#pragma once

#include <span>

#include "clip/clip_probe.hpp"
#include "ipc/command.hpp"

namespace quillnest {
struct App;
}

namespace quillnest::clip {

std::span<const ipc::CommandSpec> clip_commands();

// The probe services of a run: its pending slots, the installed probe
// windows, the application's event loop and workers, the URL guard.
ProbeServices app_probe_services(App& app);

}  // namespace quillnest::clip
