#include "collection.hpp"

#include <JavaScriptCore/JSBase.h>
#include <dlfcn.h>

#include "page_delivery.hpp"

namespace quillnest::desktop {

namespace {

constexpr const char* kCollectName = "__quillnestCollect";
// Closing a run of tabs asks once a tab; the collection waits until the asks
// have stopped for this long, so that it runs once, after the closes.
constexpr guint kQuietMs = 1000;

using Collector = void (*)(JSContextRef);

WebKitWebExtension* web_extension = nullptr;
guint pending_collection = 0;
guint64 pending_page = 0;

// The engine's public call only hints that a collection would be welcome; the
// collector's own timers then put it off while the page is idle, and what the
// closed tabs held stays mapped (measured: the web process's memory after a
// round of closes wandered by half its size). The engine also exports a call
// that collects at once; it is taken when this build of the engine has it.
Collector full_collector() {
  static const Collector collector = [] {
    void* symbol = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
    return symbol ? reinterpret_cast<Collector>(symbol) : static_cast<Collector>(&JSGarbageCollect);
  }();
  return collector;
}

gboolean collect(gpointer) {
  pending_collection = 0;
  WebKitWebPage* page = webkit_web_extension_get_page(web_extension, pending_page);
  if (!page) return G_SOURCE_REMOVE;
  // The engine's calls for this take the frame's global context, which only
  // these older functions hand out.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  JSGlobalContextRef global = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (global) full_collector()(global);
  return G_SOURCE_REMOVE;
}

void ask_for_collection(gpointer page_id) {
  if (pending_collection) g_source_remove(pending_collection);
  pending_page = *static_cast<guint64*>(page_id);
  pending_collection = g_timeout_add(kQuietMs, collect, nullptr);
}

}  // namespace

void start_collection(WebKitWebExtension* extension) { web_extension = extension; }

void install_collection(WebKitWebPage* page, JSCContext* context) {
  const char* uri = webkit_web_page_get_uri(page);
  if (!uri || !g_str_has_prefix(uri, kAppRoot.data())) return;
  auto* page_id = static_cast<guint64*>(g_malloc(sizeof(guint64)));
  *page_id = webkit_web_page_get_id(page);
  JSCValue* function =
      jsc_value_new_function(context, nullptr, G_CALLBACK(ask_for_collection), page_id, g_free, G_TYPE_NONE, 0);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, kCollectName, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
}

}  // namespace quillnest::desktop
