// The application handle every command receives.
#pragma once

#include "config/app_config.hpp"
#include "ipc/host.hpp"
#include "runtime/thread_pool.hpp"
#include "state/app_state.hpp"

namespace quillnest {

struct App {
  AppState state;
  ipc::Host& host;
  runtime::Runtime& runtime;
  const config::AppConfig& config;
};

}  // namespace quillnest
