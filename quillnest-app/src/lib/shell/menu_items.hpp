// The native menu bar as data; the desktop layer builds its widgets from it.
//
// Items of our own do nothing natively: a click or their accelerator is
// forwarded to the page as a menu action. Predefined items act natively and
// emit nothing; the edit ones show their keys as a label only and must not be
// installed as accelerators, or the keys would never reach the focused
// editor.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quillnest::shell {

enum class MenuEntryKind { Own, Predefined, Separator };

enum class PredefinedItem { None, About, Cut, Copy, Paste, SelectAll };

struct MenuEntry {
  MenuEntryKind kind;
  std::string_view id;     // items of our own: the menu action's id
  std::string_view label;  // predefined labels mark the mnemonic letter with "&"
  // "CmdOrCtrl+[Shift+]key", empty for none. Installed for items of our own;
  // shown only for predefined items.
  std::string_view accelerator;
  PredefinedItem predefined = PredefinedItem::None;
};

struct Submenu {
  std::string_view title;
  std::span<const MenuEntry> entries;
};

// The four submenus, left to right, each top to bottom.
std::span<const Submenu> menu_bar();

// An accelerator's parts: Ctrl always, Shift when asked, and the key as the
// lower-case character it types ('q', '\\').
struct Accelerator {
  bool shift;
  char key;
};
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace quillnest::shell
