#include "shell/menu_events.hpp"

#include "json/json.hpp"

namespace quillnest::shell {

void forward_menu_event(ipc::Host& host, std::string_view id) {
  try {
    host.emit(kMenuActionEvent, json::quote(id));
  } catch (...) {
    // Nobody to tell: a menu click has no answer.
  }
}

}  // namespace quillnest::shell
