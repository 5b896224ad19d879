#include "desktop.hpp"

namespace quillnest::desktop {

void install_menu(Desktop&) {}

}  // namespace quillnest::desktop
