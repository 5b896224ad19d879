#include "desktop.hpp"

namespace quillnest::desktop {

std::string setup_app(Desktop& d) {
  install_menu(d);
  return {};
}

}  // namespace quillnest::desktop
