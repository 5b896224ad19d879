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
  if (forced && std::strcmp(forced, "0") != 0 && *forced) return true;
  glob_t nodes{};
  const bool found = glob("/dev/dri/renderD*", GLOB_NOSORT, nullptr, &nodes) == 0 && nodes.gl_pathc > 0;
  globfree(&nodes);
  return !found;
}

void enable_feature(WebKitSettings* settings, const char* identifier) {
  WebKitFeatureList* all = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(all); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(all, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), identifier) == 0)
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(all);
}

}  // namespace

// Composited in software, every frame redraws the whole window: a keystroke
// that changes one line and one preview block cost 50-60 ms of processor time
// a frame here. Composing only the damaged regions takes that to a few ms.
// With a GPU WebKit's own default stays: there the full redraw is cheap.
void fit_rendering_to_machine(WebKitSettings* settings) {
  if (renders_in_software()) enable_feature(settings, "UseDamagingInformationForCompositing");
}

}  // namespace quillnest::desktop
