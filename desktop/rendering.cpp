#include "rendering.hpp"

#include <glob.h>

#include <cstdlib>
#include <cstring>

namespace quillnest::desktop {

namespace {

// Without a render node there is no GPU to draw with: Mesa rasterises the
// web view's composition in software.
bool renders_in_software() {
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced && *forced && std::strcmp(forced, "0") != 0) return true;
  glob_t nodes{};
  const bool found = glob("/dev/dri/renderD*", GLOB_NOSORT, nullptr, &nodes) == 0 && nodes.gl_pathc > 0;
  globfree(&nodes);
  return !found;
}

}  // namespace

// Composited in software, the page's layers go through GL emulated on the
// processor: every frame composes the window again (50-60 ms of processor
// time for one changed preview block), the first frame waits for shaders
// to compile, and the layers' textures double the page process's memory.
// Drawn without composited layers the same keystroke shows in the preview
// sooner (p95 1.35x a bare editor's against 2.28x on a 13,000-block note).
// With a GPU WebKit's own default stays.
void fit_rendering_to_machine(WebKitSettings* settings) {
  if (renders_in_software())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace quillnest::desktop
