#include "launcher_gio.hpp"

#include <gio/gio.h>

namespace quillnest::desktop {

namespace {

// The message of a GError, which is then freed.
std::string take_message(GError* error) {
  std::string message = error && error->message ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

}  // namespace

std::string GioLauncher::open_uri(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return "";
  return take_message(error);
}

bool GioLauncher::show_items(const std::vector<std::string>& uris) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  for (const std::string& uri : uris) g_variant_builder_add(&items, "s", uri.c_str());
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr,
      &error);
  g_object_unref(bus);
  if (!reply) {
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

std::string GioLauncher::open_file_with(const std::string& path, const std::string& content_type) {
  GAppInfo* app = g_app_info_get_default_for_type(content_type.c_str(), FALSE);
  if (!app) return "no application for " + content_type;
  GFile* file = g_file_new_for_path(path.c_str());
  GList* files = g_list_append(nullptr, file);
  GError* error = nullptr;
  bool launched = g_app_info_launch(app, files, nullptr, &error);
  g_list_free(files);
  g_object_unref(file);
  g_object_unref(app);
  return launched ? "" : take_message(error);
}

}  // namespace quillnest::desktop
