// The native AI path: byok_preview, byok_verify, byok_complete (answer
// pieces on a channel) and byok_cancel, reading the provider settings that
// byok_config_save stored.
#pragma once

#include <chrono>
#include <span>

#include "ipc/command.hpp"

namespace quillnest::ai {

struct AiTimeLimits {
  std::chrono::milliseconds answer{120'000};  // a whole streamed answer
  std::chrono::milliseconds verify{15'000};   // a verification's wait for the response head
};

AiTimeLimits time_limits();
void set_time_limits(AiTimeLimits limits);  // tests shorten them

std::span<const ipc::CommandSpec> ai_commands();

}  // namespace quillnest::ai
