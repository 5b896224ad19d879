// Runs in the web process of the main view. Each answer and event arrives as
// a small message naming a stretch of memory shared with the program; its
// text becomes a string of the page (and each segment of a spliced text one
// more), handed to the bridge's _deliver.
// Nothing here parses or copies the text beyond making those strings.
#include <gio/gunixfdlist.h>
#include <jsc/jsc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <cstdint>

#include "call_staging.hpp"
#include "collection.hpp"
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

JSCValue* string_of(JSCContext* context, const char* at, std::size_t length) {
  GBytes* bytes = g_bytes_new_static(at, length);
  JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);  // copies: the memory can be reused at once
  g_bytes_unref(bytes);
  return text;
}

// The text as strings of `context`: the segments that end it, each a string
// of its own (an array of them, null when there are none), and what comes
// before them. Null when the memory cannot be read.
struct Texts {
  JSCValue* text = nullptr;
  JSCValue* segments = nullptr;
};
Texts read_texts(JSCContext* context, WebKitUserMessage* message, gint32 index, guint64 offset, guint64 length,
                 const guint64* segments, gsize segment_count, bool keep_mapped) {
  guint64 segment_bytes = 0;
  for (gsize i = 0; i < segment_count; ++i) {
    if (segments[i] > length - segment_bytes) return {};
    segment_bytes += segments[i];
  }
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  int fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
  if (fd < 0) return {};
  Mapping m = map_memory(fd, keep_mapped);
  close(fd);
  if (!m.base) return length == 0 ? Texts{jsc_value_new_string(context, ""), nullptr} : Texts{};
  Texts texts;
  if (offset <= m.size && length <= m.size - offset) {
    const char* at = m.base + offset;
    texts.text = string_of(context, at, length - segment_bytes);
    if (segment_count) {
      // One at a time, so that each is made in the memory the one before it left free.
      GPtrArray* strings = g_ptr_array_new_full(segment_count, g_object_unref);
      at += length - segment_bytes;
      for (gsize i = 0; i < segment_count; at += segments[i++])
        g_ptr_array_add(strings, string_of(context, at, segments[i]));
      texts.segments = jsc_value_new_array_from_garray(context, strings);
      g_ptr_array_unref(strings);
    }
  }
  if (m.own) munmap(const_cast<char*>(m.base), m.size);
  return texts;
}

// Calls __QUILLNEST__._deliver(kind, event name or call id, text, segments).
// The bridge object is frozen and cannot be replaced by the page's own
// scripts.
void hand_to_bridge(JSCContext* context, char kind, const char* event, guint64 id, const Texts& texts) {
  JSCValue* bridge = jsc_context_get_value(context, "__QUILLNEST__");
  JSCValue* deliver = jsc_value_is_object(bridge) ? jsc_value_object_get_property(bridge, "_deliver") : nullptr;
  if (deliver && jsc_value_is_function(deliver)) {
    const char kind_text[2] = {kind, '\0'};
    JSCValue* key = kind == static_cast<char>(delivery::Kind::Event)
                        ? jsc_value_new_string(context, event)
                        : jsc_value_new_number(context, static_cast<double>(id));
    JSCValue* segments = texts.segments ? JSC_VALUE(g_object_ref(texts.segments)) : jsc_value_new_null(context);
    JSCValue* result = jsc_value_function_call(deliver, G_TYPE_STRING, kind_text, JSC_TYPE_VALUE, key,
                                               JSC_TYPE_VALUE, texts.text, JSC_TYPE_VALUE, segments, G_TYPE_NONE);
    if (result) g_object_unref(result);
    g_object_unref(segments);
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
  Texts texts;
  guchar kind = 0;
  gchar* event = nullptr;
  guint64 id = 0;
  if (context && uri && g_str_has_prefix(uri, kAppRoot.data()) && parameters &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE(delivery::kParameters))) {
    gint32 index;
    guint64 offset, length;
    GVariant* segment_lengths;
    gboolean keep_mapped;
    g_variant_get(parameters, delivery::kParameterFormat, &kind, &event, &id, &index, &offset, &length,
                  &segment_lengths, &keep_mapped);
    gsize segment_count = 0;
    const auto* segments =
        static_cast<const guint64*>(g_variant_get_fixed_array(segment_lengths, &segment_count, sizeof(guint64)));
    texts = read_texts(context, message, index, offset, length, segments, segment_count, keep_mapped);
    g_variant_unref(segment_lengths);
  }
  // The program may reuse the memory from now on.
  webkit_user_message_send_reply(message, webkit_user_message_new(delivery::kTaken, nullptr));
  if (texts.text) {
    hand_to_bridge(context, static_cast<char>(kind), event, id, texts);
    g_object_unref(texts.text);
  }
  if (texts.segments) g_object_unref(texts.segments);
  g_free(event);
  return TRUE;
}

// The page's context, kept anew each time its main frame gets a new window.
void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context(frame);
  g_object_set_data_full(G_OBJECT(page), kContextKey, context, g_object_unref);
  install_call_staging(page, context);
  install_collection(page, context);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
  watch_call_staging(page);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  start_call_staging(extension);
  start_collection(extension);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
