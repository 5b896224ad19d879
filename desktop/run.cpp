#include "run.hpp"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clip_windows.hpp"
#include "desktop.hpp"
#include "launcher_gio.hpp"
#include "net/transport.hpp"
#include "online/endpoints.hpp"
#include "platform/folders.hpp"
#include "platform/launcher.hpp"
#include "platform/secret_store.hpp"
#include "runtime/thread_pool.hpp"
#include "secret_store_libsecret.hpp"
#include "shell/setup_app.hpp"
#include "startup_report.hpp"

namespace quillnest::desktop {

namespace {

constexpr size_t kContextStack = 8 * 1024 * 1024;
constexpr int kMappedApartBytes = 1 << 20;

[[noreturn]] void fatal(const std::string& message, int status = 101) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  _exit(status);
}

void* context_thread_main(void* out) {
  try {
    *static_cast<const config::AppConfig**>(out) = &config::build_app_config();
  } catch (const std::exception& e) {
    fatal(std::string("the generated application context failed during creation: ") + e.what());
  }
  return nullptr;
}

// The configuration is large (it carries the asset table); it is built on a
// thread with a stack of its own while the main thread waits.
const config::AppConfig& build_config_on_large_stack() {
  const config::AppConfig* config = nullptr;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStack) != 0 ||
      pthread_create(&thread, &attr, context_thread_main, &config) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return *config;
}

bool automation_requested() {
  const char* v = std::getenv("QUILLNEST_AUTOMATION");
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace

Desktop& desktop() {
  static Desktop* d = new Desktop();
  return *d;
}

void run() {
  startup_report::mark("run");
  // A note's text, its rendering and the answers to the page are strings of
  // megabytes. Left to itself the allocator raises the size it maps apart
  // to the largest block freed, after which such strings land inside its
  // arenas and what they leave there stays with the process after the note
  // closes; mapped apart, each goes back to the system when it is freed.
  mallopt(M_MMAP_THRESHOLD, kMappedApartBytes);
  const config::AppConfig& config = build_config_on_large_stack();
  startup_report::mark("config");
#ifdef QUILLNEST_TEST_NETWORK_HOOKS
  net::apply_test_transport_environment();
  online::apply_test_endpoint_environment();
#endif

  g_set_prgname("quillnest");
  g_set_application_name(std::string(config.product_name).c_str());
  // No command-line argument is read: GTK gets none either.
  if (!gtk_init_check(nullptr, nullptr)) fatal("error while running the application runtime: cannot open display");
  startup_report::mark("gtk");

  // Long-lived state lives on the heap and is never freed: detached workers
  // may use it until the process ends.
  const bool automation = automation_requested();
  auto* outbox = new Outbox(automation);
  auto* runtime = new runtime::Runtime();
  auto* app = new App{AppState{}, *outbox, *runtime, config};
  platform::set_launcher(new GioLauncher());
  platform::set_secret_store(new LibsecretStore());

  Desktop& d = desktop();
  d.app = app;
  d.outbox = outbox;
  d.builtins = &desktop_builtins();
  d.automation = automation;

  std::optional<std::string> local = platform::local_app_dir();
  std::optional<std::string> extension_dir = page_extension_dir();
  if (!extension_dir)
    fatal(std::string("error while running the application runtime: ") + kPageExtensionFolder + "/" +
          kPageExtensionFile + " is missing beside the program");
  d.context =
      create_web_context(local ? std::optional(*local + "/webview") : std::nullopt, *extension_dir, d.automation);
  register_app_scheme(d.context);
  clip::set_probe_windows(new GtkProbeWindows(&app->state.pending_clips,
                                              module_dir_beside_program(kClipExtensionFolder, kClipExtensionFile)));

  if (config.app_windows.empty()) fatal("error while running the application runtime: no window configured");
  create_main_window(config.app_windows[0], config);
  startup_report::mark("window");

  // The hook runs before the loop: no request can be handled before it returns.
  if (std::string error = setup_app(d); !error.empty())
    fatal(shell::setup_failure_text(error));
  startup_report::mark("setup");

  gtk_main();
  _exit(0);
}

}  // namespace quillnest::desktop
