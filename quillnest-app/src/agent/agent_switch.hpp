// Switching capture on and off.
#pragma once

#include "state/app_state.hpp"

namespace quillnest::agent {

// Applies the wanted value. A change saves agent.json, logs it, mirrors it
// into the capture switch and wakes the capture thread; the same value
// again does nothing. Switching on while no history is recorded first
// records every conversation file present as history (listed without any
// lock held), which capture then leaves to the history import.
void set_capture_enabled(AppState& state, bool enabled);

}  // namespace quillnest::agent
