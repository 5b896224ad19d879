/*
 * Builds the WebKit context the application's pages run in and finds module folders installed
 * beside the executable. create_web_context chooses persistent or ephemeral storage, sets the
 * extension folder and, when automation is wanted, connects a handler for new sessions. The
 * automation handlers take no user data and read the global desktop() when they fire, so its app
 * and main_view must be set before a session starts.
 */
#include <cstdio>

#include "desktop.hpp"

namespace quillnest::desktop {

namespace {

// Answers a session's request for a web view with the existing main view, so automation drives the
// window already open.
WebKitWebView* automation_view(WebKitAutomationSession*, gpointer) { return desktop().main_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  const config::AppConfig& cfg = desktop().app->config;
  unsigned major = 0, minor = 0, micro = 0;
  // Parts that do not parse keep their 0: "2.5" is reported as 2.5.0.
  std::sscanf(std::string(cfg.version).c_str(), "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(cfg.product_name).c_str());
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), nullptr);
}

}  // namespace

std::optional<std::string> module_dir_beside_program(const char* folder_name, const char* file_name) {
  char* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return std::nullopt;
  char* dir = g_path_get_dirname(exe);
  std::string folder = std::string(dir) + "/" + folder_name;
  g_free(dir);
  g_free(exe);
  // Asks for the file itself, so a folder that exists without its module counts as absent.
  if (!g_file_test((folder + "/" + file_name).c_str(), G_FILE_TEST_IS_REGULAR)) return std::nullopt;
  return folder;
}

std::optional<std::string> page_extension_dir() {
  return module_dir_beside_program(kPageExtensionFolder, kPageExtensionFile);
}

WebKitWebContext* create_web_context(const std::optional<std::string>& data_dir, const std::string& extension_dir,
                                     bool automation) {
  // Local storage and the rest of the site data persist across runs, keyed
  // by the application's origin.
  WebKitWebsiteDataManager* data =
      data_dir ? webkit_website_data_manager_new("base-data-directory", (*data_dir + "/data").c_str(),
                                                 "base-cache-directory", (*data_dir + "/cache").c_str(), nullptr)
               : webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager, so the local one is dropped here.
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_web_extensions_directory(context, extension_dir.c_str());
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  return context;
}

}  // namespace quillnest::desktop
