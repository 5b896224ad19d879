// Built-in commands of the "app" group that need no window.
#pragma once

#include "app.hpp"
#include "ipc/request.hpp"

namespace quillnest::ipc {

// Answers plugin:app|version, |name, |identifier, |bundle_type and
// |supports_multiple_windows. False for any other command.
bool run_app_builtin(App& app, Request& request);

}  // namespace quillnest::ipc
