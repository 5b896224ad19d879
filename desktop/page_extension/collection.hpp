// The page's way to say it has let go of a lot (a closed tab's editor and
// preview): a function that asks for a full collection once the asks have
// stopped for a moment, as the web view does itself when a page goes. Without it what a closed tab
// held stays until enough new allocation triggers a collection, which an
// idle window never makes.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

namespace quillnest::desktop {

void start_collection(WebKitWebExtension* extension);
// Gives the page's main frame the function, under a global name the bridge
// takes away before the page's own scripts run. Application pages only.
void install_collection(WebKitWebPage* page, JSCContext* context);

}  // namespace quillnest::desktop
