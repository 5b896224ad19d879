#include "call_staging.hpp"

#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "page_calls.hpp"
#include "page_delivery.hpp"
#include "shared_space.hpp"

namespace quillnest::desktop {

namespace {

constexpr const char* kStageName = "__quillnestStage";

WebKitWebExtension* web_extension = nullptr;

// The memory the program gave this process, one for the process's life.
struct CallBuffer {
  std::uint64_t generation = 0;
  std::unique_ptr<SharedSpace> space;
};
CallBuffer buffer;
bool asking = false;

bool shows_app_page(WebKitWebPage* page) {
  const char* uri = webkit_web_page_get_uri(page);
  return uri && g_str_has_prefix(uri, kAppRoot.data());
}

void on_buffer(GObject* page, GAsyncResult* result, gpointer) {
  asking = false;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr);
  if (!reply) return;
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  if (!buffer.space && parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(calls::kBufferParameters)) &&
      fds && g_unix_fd_list_get_length(fds) == 1) {
    guint64 generation = 0;
    g_variant_get(parameters, calls::kBufferParameters, &generation);
    const int fd = g_unix_fd_list_get(fds, 0, nullptr);
    struct stat st;
    void* base = MAP_FAILED;
    if (fd >= 0 && fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == calls::kCapacity)
      base = mmap(nullptr, calls::kCapacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base != MAP_FAILED)
      buffer = {generation, std::make_unique<SharedSpace>(fd, static_cast<char*>(base), calls::kCapacity,
                                                          calls::kResident)};
    else if (fd >= 0)
      close(fd);
  }
  g_object_unref(reply);
}

void ask_for_buffer(WebKitWebPage* page) {
  if (buffer.space || asking) return;
  asking = true;
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(calls::kBufferRequest, nullptr), nullptr,
                                       on_buffer, nullptr);
}

// stage(json): where the call now lies, as its script message says it, or
// null when it is to travel in the script message itself.
JSCValue* stage(JSCValue* text, gpointer page_id) {
  JSCContext* context = jsc_value_get_context(text);
  WebKitWebPage* page = webkit_web_extension_get_page(web_extension, *static_cast<guint64*>(page_id));
  if (!page || !shows_app_page(page) || !jsc_value_is_string(text)) return jsc_value_new_null(context);
  if (!buffer.space) {
    ask_for_buffer(page);
    return jsc_value_new_null(context);
  }
  GBytes* bytes = jsc_value_to_string_as_bytes(text);
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes, &size);
  std::optional<std::size_t> at = buffer.space->take(size);
  if (at) std::memcpy(buffer.space->base() + *at, data, size);
  g_bytes_unref(bytes);
  if (!at) return jsc_value_new_null(context);
  return jsc_value_new_string(context, calls::staged_text({buffer.generation, *at, size}).c_str());
}

gboolean on_user_message(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), calls::kTaken) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (buffer.space && parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(calls::kTakenParameters))) {
    guint64 generation = 0, offset = 0;
    g_variant_get(parameters, calls::kTakenParameters, &generation, &offset);
    if (generation == buffer.generation) buffer.space->give_back(offset);
  }
  return TRUE;
}

}  // namespace

void start_call_staging(WebKitWebExtension* extension) { web_extension = extension; }

void watch_call_staging(WebKitWebPage* page) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

void install_call_staging(WebKitWebPage* page, JSCContext* context) {
  if (!shows_app_page(page)) return;
  ask_for_buffer(page);
  auto* page_id = static_cast<guint64*>(g_malloc(sizeof(guint64)));
  *page_id = webkit_web_page_get_id(page);
  JSCValue* function = jsc_value_new_function(context, nullptr, G_CALLBACK(stage), page_id, g_free, JSC_TYPE_VALUE,
                                              1, JSC_TYPE_VALUE);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, kStageName, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
}

}  // namespace quillnest::desktop
