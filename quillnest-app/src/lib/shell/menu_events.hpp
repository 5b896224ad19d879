// Clicks on the menu's own items (and their accelerators) go to the page.
#pragma once

#include <string_view>

#include "ipc/host.hpp"

namespace quillnest::shell {

inline constexpr std::string_view kMenuActionEvent = "quillnest://menu-action";

// Emits the menu action with the item's id as a JSON string; a failed
// emission is ignored.
void forward_menu_event(ipc::Host& host, std::string_view id);

}  // namespace quillnest::shell
