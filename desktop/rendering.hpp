#pragma once

#include <webkit2/webkit2.h>

namespace quillnest::desktop {

// Fits the page's rendering to the machine: see rendering.cpp.
void fit_rendering_to_machine(WebKitSettings* settings);

}  // namespace quillnest::desktop
