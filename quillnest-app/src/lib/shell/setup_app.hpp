// The start-up hook: run once on the event-loop thread after the main
// window exists and before any command is dispatched.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app.hpp"
#include "import/import_queue.hpp"

namespace quillnest::shell {

inline constexpr const char* kMainWindowMissing = "主窗口已注册";

// What only the desktop can do, called in the hook's order. Either may throw
// to fail the start; the exception's what() is the hook's error.
struct DesktopSetup {
  // Builds the native menu and sets it as the application's menu.
  std::function<void()> install_menu;
  // Finds the window "main" (throwing kMainWindowMissing when there is
  // none) and attaches its window-event listeners; the file-drop listener
  // keeps the import queue's sending end.
  std::function<void(import::ImportSender)> attach_window_listeners;
};

// Starts a detached thread running `body`, never joined; throws
// std::runtime_error("failed to spawn thread") when it cannot.
using ThreadStarter = std::function<void(std::function<void()> body)>;
void start_detached_thread(std::function<void()> body);

// Logging, the start line, the menu, the agent store and the capture
// switch, the capture thread, the import queue and its worker, then the
// window's listeners. Throws what a desktop step or the thread starter threw.
void setup_app(App& app, const DesktopSetup& desktop, const ThreadStarter& start_thread = start_detached_thread);

// The message the process stops with when the hook fails.
std::string setup_failure_text(std::string_view hook_error);

}  // namespace quillnest::shell
