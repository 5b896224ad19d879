// The desktop program's parts, shared by the files of this folder.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app.hpp"
#include "import/file_drop.hpp"
#include "ipc/dispatcher.hpp"
#include "outbox.hpp"
#include "page_delivery.hpp"

namespace quillnest::desktop {

struct Desktop {
  App* app = nullptr;
  Outbox* outbox = nullptr;
  ipc::BuiltinCommands* builtins = nullptr;
  WebKitWebContext* context = nullptr;
  GtkWindow* main_window = nullptr;
  WebKitWebView* main_view = nullptr;
  GtkWidget* window_box = nullptr;  // menu bar above the view
  bool automation = false;
  // Page listeners of the window's close request; while there are any, a
  // close asks the page first.
  int close_listeners = 0;
  // File dialogs showing: a close the page was asked for waits for them
  // (the page may be asking where to save a note).
  int open_file_dialogs = 0;
  // Runs when the main window is gone, just before the program ends.
  std::function<void()> on_main_destroyed;
};

// The one desktop of this process (main thread only).
Desktop& desktop();

// True when the view currently shows a page of the application's origin.
bool shows_app_page(WebKitWebView* view);

// The web-process side of the delivery road, built beside the executable.
inline constexpr const char* kPageExtensionFolder = "page-extension";
inline constexpr const char* kPageExtensionFile = "libquillnest-page.so";
// The folder holding it, or none when it is missing.
std::optional<std::string> page_extension_dir();
// The folder `folder_name` beside the executable, or none when it holds no
// `file_name`.
std::optional<std::string> module_dir_beside_program(const char* folder_name, const char* file_name);

// Site data lives under `data_dir` across runs; without one (no usable home)
// it is kept in memory for this run only. The web processes load the page
// extension from `extension_dir`.
WebKitWebContext* create_web_context(const std::optional<std::string>& data_dir, const std::string& extension_dir,
                                     bool automation);
void register_app_scheme(WebKitWebContext* context);
WebKitUserContentManager* create_bridge_content_manager();
void connect_bridge(WebKitWebView* view);
GtkWindow* create_main_window(const config::WindowConfig& config, const config::AppConfig& app_config);
ipc::BuiltinCommands& desktop_builtins();
// The start-up hook: runs once, after the main window exists and before the
// first request. Returns an error text that stops the start, or empty.
std::string setup_app(Desktop& d);
// Hands files dropped onto `view` from outside to `listener`, never to WebKit.
void attach_file_drop(WebKitWebView* view, std::unique_ptr<import::FileDropListener> listener);
// The window's close when the page was asked first: it goes
// kCloseGraceSeconds after the request (and no sooner than a couple of
// seconds after the page got it), or at once when the page's web process
// dies; either way the unsaved documents are written first. While the page
// is still working through the keys typed before the close, it waits.
inline constexpr unsigned kCloseGraceSeconds = 5;
void watch_page_process(WebKitWebView* view);
void close_handed_to_page();
// The close request has reached the page, behind its keys.
void close_request_delivered();
void save_before_exit(Desktop& d);
// Runs `then` once the main view's page has handled every key event sent
// to it before this call: at once when no page of ours is there to answer,
// a few seconds on when its web process stopped answering.
void after_pending_input(std::function<void()> then);
// Whether the main view's web process answers WebKit in time.
bool page_responsive();
// What the page emits when it has seen the marker behind those keys.
inline constexpr std::string_view kInputSeenEvent = "window://input-seen";
void input_seen();
// A page that goes (a new load, its web process gone) answers no marker.
void watch_input_fences(WebKitWebView* view);
// Builds the native menu into the window's menu area.
void install_menu(Desktop& d);

}  // namespace quillnest::desktop
