#include "collection.hpp"

#include <JavaScriptCore/JSBase.h>

#include "page_delivery.hpp"

namespace quillnest::desktop {

namespace {

constexpr const char* kCollectName = "__quillnestCollect";

WebKitWebExtension* web_extension = nullptr;

// Brings the engine's next full collection near; it runs on the engine's own
// timer, after the page's current task.
void collect(gpointer page_id) {
  WebKitWebPage* page = webkit_web_extension_get_page(web_extension, *static_cast<guint64*>(page_id));
  if (!page) return;
  // The engine's own call for this takes the frame's global context, which
  // only these older functions hand out.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  JSGlobalContextRef global = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (global) JSGarbageCollect(global);
}

}  // namespace

void start_collection(WebKitWebExtension* extension) { web_extension = extension; }

void install_collection(WebKitWebPage* page, JSCContext* context) {
  const char* uri = webkit_web_page_get_uri(page);
  if (!uri || !g_str_has_prefix(uri, kAppRoot.data())) return;
  auto* page_id = static_cast<guint64*>(g_malloc(sizeof(guint64)));
  *page_id = webkit_web_page_get_id(page);
  JSCValue* function =
      jsc_value_new_function(context, nullptr, G_CALLBACK(collect), page_id, g_free, G_TYPE_NONE, 0);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, kCollectName, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
}

}  // namespace quillnest::desktop
