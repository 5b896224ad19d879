#include "shell/setup_app.hpp"

#include <stdexcept>
#include <system_error>
#include <thread>

#include "agent/agent_store_file.hpp"
#include "agent/capture_thread.hpp"
#include "import/import_worker.hpp"
#include "log/log_setup.hpp"
#include "platform/folders.hpp"

namespace quillnest::shell {

void start_detached_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
}

void setup_app(App& app, const DesktopSetup& desktop, const ThreadStarter& start_thread) {
  log::install_logging(platform::log_dir());
  log::info(log::kAppTarget, "quillnest 启动");

  if (desktop.install_menu) desktop.install_menu();

  agent::AgentStore store = agent::load_agent_store();
  app.state.capture_switch.set(store.enabled);
  {
    std::lock_guard lock(app.state.agent_store->lock);
    app.state.agent_store->store = std::move(store);
  }
  start_thread([&app] { agent::capture_thread_main(app); });

  // The worker runs before the drop listener can hand it a job.
  auto [import_sender, import_receiver] = import::make_import_queue();
  import::start_import_worker(app, std::move(import_receiver));

  if (desktop.attach_window_listeners) desktop.attach_window_listeners(std::move(import_sender));
}

std::string setup_failure_text(std::string_view hook_error) {
  return "Failed to setup app: error encountered during setup hook: " + std::string(hook_error);
}

}  // namespace quillnest::shell
