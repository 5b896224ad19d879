// Runs in the web process of the main view. Each answer and event arrives as
// a small message naming a stretch of memory shared with the program; its
// text becomes one string of the page, handed to the bridge's _deliver.
// Nothing here parses or copies the text beyond making that string.
#include <gio/gunixfdlist.h>
#include <jsc/jsc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>

#include "call_staging.hpp"
#include "page_delivery.hpp"

namespace {

using namespace quillnest::desktop;

constexpr const char* kContextKey = "quillnest-page-context";

// The program's long-lived buffer, mapped once for as long as it is the
// same file.
struct SharedBuffer {
  dev_t device = 0;
  ino_t inode = 0;
  const char* base = nullptr;
  std::size_t size = 0;
};
SharedBuffer shared;

struct Mapping {
  const char* base = nullptr;
  std::size_t size = 0;
  bool own = false;  // unmapped after use
};

Mapping map_memory(int fd, bool keep_mapped) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size <= 0) return {};
  const auto size = static_cast<std::size_t>(st.st_size);
  if (keep_mapped && shared.base && shared.device == st.st_dev && shared.inode == st.st_ino)
    return {shared.base, shared.size, false};
  void* base = mmap(nullptr, size, PROT_READ, MAP_SHARED | (keep_mapped ? 0 : MAP_POPULATE), fd, 0);
  if (base == MAP_FAILED) return {};
  if (!keep_mapped) return {static_cast<const char*>(base), size, true};
  if (shared.base) munmap(const_cast<char*>(shared.base), shared.size);
  shared = {st.st_dev, st.st_ino, static_cast<const char*>(base), size};
  return {shared.base, shared.size, false};
}

// The text as a string of `context`, or null when the memory cannot be read.
JSCValue* read_text(JSCContext* context, WebKitUserMessage* message, gint32 index, guint64 offset, guint64 length,
                    bool keep_mapped) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  int fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
  if (fd < 0) return nullptr;
  Mapping m = map_memory(fd, keep_mapped);
  close(fd);
  if (!m.base) return length == 0 ? jsc_value_new_string(context, "") : nullptr;
  JSCValue* text = nullptr;
  if (offset <= m.size && length <= m.size - offset) {
    GBytes* bytes = g_bytes_new_static(m.base + offset, length);
    text = jsc_value_new_string_from_bytes(context, bytes);  // copies: the memory can be reused at once
    g_bytes_unref(bytes);
  }
  if (m.own) munmap(const_cast<char*>(m.base), m.size);
  return text;
}

// Calls __QUILLNEST__._deliver(kind, event name or call id, text). The bridge
// object is frozen and cannot be replaced by the page's own scripts.
void hand_to_bridge(JSCContext* context, char kind, const char* event, guint64 id, JSCValue* text) {
  JSCValue* bridge = jsc_context_get_value(context, "__QUILLNEST__");
  JSCValue* deliver = jsc_value_is_object(bridge) ? jsc_value_object_get_property(bridge, "_deliver") : nullptr;
  if (deliver && jsc_value_is_function(deliver)) {
    const char kind_text[2] = {kind, '\0'};
    JSCValue* key = kind == static_cast<char>(delivery::Kind::Event)
                        ? jsc_value_new_string(context, event)
                        : jsc_value_new_number(context, static_cast<double>(id));
    JSCValue* result = jsc_value_function_call(deliver, G_TYPE_STRING, kind_text, JSC_TYPE_VALUE, key,
                                               JSC_TYPE_VALUE, text, G_TYPE_NONE);
    if (result) g_object_unref(result);
    g_object_unref(key);
    jsc_context_clear_exception(context);
  }
  if (deliver) g_object_unref(deliver);
  g_object_unref(bridge);
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), delivery::kMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  auto* context = static_cast<JSCContext*>(g_object_get_data(G_OBJECT(page), kContextKey));
  const char* uri = webkit_web_page_get_uri(page);
  JSCValue* text = nullptr;
  guchar kind = 0;
  gchar* event = nullptr;
  guint64 id = 0;
  if (context && uri && g_str_has_prefix(uri, kAppRoot.data()) && parameters &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE(delivery::kParameters))) {
    gint32 index;
    guint64 offset, length;
    gboolean keep_mapped;
    g_variant_get(parameters, delivery::kParameters, &kind, &event, &id, &index, &offset, &length, &keep_mapped);
    text = read_text(context, message, index, offset, length, keep_mapped);
  }
  // The program may reuse the memory from now on.
  webkit_user_message_send_reply(message, webkit_user_message_new(delivery::kTaken, nullptr));
  if (text) {
    hand_to_bridge(context, static_cast<char>(kind), event, id, text);
    g_object_unref(text);
  }
  g_free(event);
  return TRUE;
}

// The page's context, kept anew each time its main frame gets a new window.
void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context(frame);
  g_object_set_data_full(G_OBJECT(page), kContextKey, context, g_object_unref);
  install_call_staging(page, context);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
  watch_call_staging(page);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  start_call_staging(extension);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
