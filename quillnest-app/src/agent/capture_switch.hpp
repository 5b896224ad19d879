// The process-wide capture switch as the capture thread sees it; mirrors
// `enabled` of the agent store.
#pragma once

#include <atomic>

namespace quillnest::agent {

inline std::atomic<bool> capture_enabled{false};

}  // namespace quillnest::agent
