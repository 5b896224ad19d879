#include <exception>

#include "desktop.hpp"
#include "online/close_event.hpp"
#include "shell/setup_app.hpp"

namespace quillnest::desktop {

std::string setup_app(Desktop& d) {
  try {
    shell::setup_app(*d.app, {
                                 [&d] { install_menu(d); },
                                 [&d](import::ImportSender sender) {
                                   if (!d.main_window) throw std::runtime_error(shell::kMainWindowMissing);
                                   attach_file_drop(d.main_view, std::make_unique<import::FileDropListener>(
                                                                     d.app->host, std::move(sender)));
                                   d.on_main_destroyed = [&d] { online::report_close_on_destroy(*d.app); };
                                 },
                             });
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace quillnest::desktop
