// Large calls from the page: the bridge hands a call's JSON to a function of
// this module, which writes it as UTF-8 into memory the program gave this web
// process and answers where it lies (page_calls.hpp); the call's script
// message then carries only that. The program says when it has copied a call
// out, which frees its space.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

namespace quillnest::desktop {

void start_call_staging(WebKitWebExtension* extension);
// Watches `page` for the program's messages about staged calls.
void watch_call_staging(WebKitWebPage* page);
// Gives the page's main frame the staging function, under a global name the
// bridge takes away before the page's own scripts run. Application pages
// only.
void install_call_staging(WebKitWebPage* page, JSCContext* context);

}  // namespace quillnest::desktop
