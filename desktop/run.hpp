#pragma once

namespace quillnest::desktop {

// Configures, builds and runs the application; ends the process when the
// last window is gone. Never returns.
[[noreturn]] void run();

}  // namespace quillnest::desktop
