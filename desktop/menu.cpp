#include <stdexcept>
#include <string>

#include "desktop.hpp"
#include "shell/menu_events.hpp"
#include "shell/menu_items.hpp"

namespace quillnest::desktop {

namespace {

// "&About" → "_About": GTK marks the mnemonic letter with an underscore.
std::string mnemonic_label(std::string_view label) {
  std::string out;
  for (char c : label) {
    if (c == '_') out += "__";
    else if (c == '&') out += '_';
    else out += c;
  }
  return out;
}

// After the keys typed before the click: an item that leaves the note (new,
// close-tab, quit) must find them in it.
void on_own_item(GtkMenuItem*, gpointer id) {
  after_pending_input([id] { shell::forward_menu_event(*desktop().outbox, static_cast<const char*>(id)); });
}

// The predefined edit items act on the focused field of the page.
void on_edit_item(GtkMenuItem*, gpointer command) {
  if (WebKitWebView* view = desktop().main_view)
    webkit_web_view_execute_editing_command(view, static_cast<const char*>(command));
}

const char* editing_command_for(shell::PredefinedItem item) {
  switch (item) {
    case shell::PredefinedItem::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case shell::PredefinedItem::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case shell::PredefinedItem::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case shell::PredefinedItem::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default: return nullptr;
  }
}

// Every accelerator is a label only: the keys go to the page in the order
// typed, and the page raises the item's action itself. An accelerator
// installed here would act before the keys typed ahead of it reach the page.
void show_accelerator(GtkWidget* item, std::string_view text) {
  if (text.empty()) return;
  auto accel = shell::parse_accelerator(text);
  if (!accel) throw std::runtime_error("invalid accelerator: " + std::string(text));
  guint key = gdk_unicode_to_keyval(static_cast<guint32>(accel->key));
  auto mods = static_cast<GdkModifierType>(GDK_CONTROL_MASK | (accel->shift ? GDK_SHIFT_MASK : 0));
  if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item)); GTK_IS_ACCEL_LABEL(label))
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
}

}  // namespace

void install_menu(Desktop& d) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const shell::Submenu& submenu : shell::menu_bar()) {
    GtkWidget* top = gtk_menu_item_new_with_label(std::string(submenu.title).c_str());
    GtkWidget* menu = gtk_menu_new();
    for (const shell::MenuEntry& entry : submenu.entries) {
      GtkWidget* item = nullptr;
      switch (entry.kind) {
        case shell::MenuEntryKind::Separator:
          item = gtk_separator_menu_item_new();
          break;
        case shell::MenuEntryKind::Own:
          item = gtk_menu_item_new_with_label(std::string(entry.label).c_str());
          show_accelerator(item, entry.accelerator);
          // Ids are string views into constant data that lives for the run.
          g_signal_connect(item, "activate", G_CALLBACK(on_own_item),
                           const_cast<char*>(g_intern_string(std::string(entry.id).c_str())));
          break;
        case shell::MenuEntryKind::Predefined:
          item = gtk_menu_item_new_with_mnemonic(mnemonic_label(entry.label).c_str());
          show_accelerator(item, entry.accelerator);
          if (const char* command = editing_command_for(entry.predefined))
            g_signal_connect(item, "activate", G_CALLBACK(on_edit_item), const_cast<char*>(command));
          // About carries no application details: it shows nothing.
          break;
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  gtk_box_pack_start(GTK_BOX(d.window_box), bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(d.window_box), bar, 0);
  gtk_widget_show_all(bar);
}

}  // namespace quillnest::desktop
