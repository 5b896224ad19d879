#include <exception>

#include "desktop.hpp"
#include "shell/setup_app.hpp"

namespace quillnest::desktop {

std::string setup_app(Desktop& d) {
  try {
    shell::setup_app(*d.app, {
                                 [&d] { install_menu(d); },
                                 [&d] {
                                   if (!d.main_window) throw std::runtime_error(shell::kMainWindowMissing);
                                 },
                             });
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace quillnest::desktop
