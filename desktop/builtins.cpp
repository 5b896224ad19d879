// The granted built-in commands that need the window.
#include "desktop.hpp"
#include "ipc/app_builtins.hpp"
#include "json/decode.hpp"

#include <cctype>

namespace quillnest::desktop {

namespace {

std::string string_arg(const ipc::Request& r, std::string_view key, std::string fallback = "") {
  if (!r.args) return fallback;
  const json::Value* v = r.args->find(key);
  return v && v->is_string() ? *v->as_string() : fallback;
}

bool bool_arg(const ipc::Request& r, std::string_view key) {
  if (!r.args) return false;
  const json::Value* v = r.args->find(key);
  return v && std::holds_alternative<bool>(v->data) && std::get<bool>(v->data);
}

// A message or question in a native dialog, without a nested main loop: the
// answer is given when the user responds. Answers the chosen button's name.
void show_message(ipc::Request& request) {
  std::string message = string_arg(request, "message");
  std::string title = string_arg(request, "title");
  std::string kind = string_arg(request, "kind", "info");
  std::string buttons = string_arg(request, "buttons", "Ok");
  GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                        : kind == "warning" ? GTK_MESSAGE_WARNING
                        : buttons == "Ok"   ? GTK_MESSAGE_INFO
                                            : GTK_MESSAGE_QUESTION;
  GtkWidget* dialog = gtk_message_dialog_new(desktop().main_window, GTK_DIALOG_DESTROY_WITH_PARENT, type,
                                             GTK_BUTTONS_NONE, "%s", title.empty() ? message.c_str() : title.c_str());
  if (!title.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  if (buttons == "OkCancel") {
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "取消", GTK_RESPONSE_CANCEL, "确定", GTK_RESPONSE_OK, nullptr);
  } else if (buttons == "YesNo") {
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "否", GTK_RESPONSE_NO, "是", GTK_RESPONSE_YES, nullptr);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", GTK_RESPONSE_OK);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons == "YesNo" ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  auto* responder = new ipc::Responder(request.responder);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dlg, int response, gpointer data) {
                     auto* r = static_cast<ipc::Responder*>(data);
                     const char* answer = response == GTK_RESPONSE_OK       ? "\"Ok\""
                                          : response == GTK_RESPONSE_YES    ? "\"Yes\""
                                          : response == GTK_RESPONSE_NO     ? "\"No\""
                                                                            : "\"Cancel\"";
                     r->resolve(answer);
                     delete r;
                     gtk_widget_destroy(GTK_WIDGET(dlg));
                   }),
                   responder);
  gtk_widget_show(dialog);
}

// "*.[mM][dD]": GTK's patterns match case-sensitively, and "NOTE.MD" is a note too.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

// One filter a named group of extensions, the first chosen when the dialog opens.
void add_file_filters(GtkFileChooser* fc, const ipc::Request& r) {
  const json::Value* filters = r.args ? r.args->find("filters") : nullptr;
  if (!filters || !filters->as_array()) return;
  for (const json::Value& entry : *filters->as_array()) {
    const json::Value* name = entry.find("name");
    const json::Value* extensions = entry.find("extensions");
    if (!extensions || !extensions->as_array()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    if (name && name->is_string()) gtk_file_filter_set_name(filter, name->as_string()->c_str());
    bool any = false;
    for (const json::Value& ext : *extensions->as_array()) {
      if (!ext.is_string() || ext.as_string()->empty()) continue;
      gtk_file_filter_add_pattern(filter, any_case_pattern(*ext.as_string()).c_str());
      any = true;
    }
    if (any)
      gtk_file_chooser_add_filter(fc, filter);
    else
      g_object_unref(g_object_ref_sink(filter));
  }
}

// The location field of a chooser, when it shows one (not its search field).
GtkEntry* location_entry(GtkWidget* widget) {
  if (GTK_IS_ENTRY(widget) && gtk_widget_get_mapped(widget) &&
      std::string_view(G_OBJECT_TYPE_NAME(widget)) == "GtkFileChooserEntry")
    return GTK_ENTRY(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkEntry* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) found = location_entry(GTK_WIDGET(l->data));
  g_list_free(children);
  return found;
}

// The folder typed or pasted into the location field, or "" when it names
// none. The field completes a unique name on its own, selected after the
// caret, and the Enter that takes the typed path takes that completion too
// (and then the next one: "notes" became "notes/drafts/"): the selected end
// is the chooser's guess, not the user's text, and is left out.
std::string typed_folder(GtkFileChooser* chooser) {
  GtkEntry* entry = location_entry(GTK_WIDGET(chooser));
  if (!entry) return "";
  std::string text = gtk_entry_get_text(entry);
  int from = 0, to = 0;
  if (gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &from, &to) && to == gtk_entry_get_text_length(entry))
    text.resize(static_cast<std::size_t>(g_utf8_offset_to_pointer(text.c_str(), from) - text.c_str()));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  if (text.empty()) return "";
  if (text == "~" || text.rfind("~/", 0) == 0) text = std::string(g_get_home_dir()) + text.substr(1);
  char* folder = gtk_file_chooser_get_current_folder(chooser);
  char* path = g_canonicalize_filename(text.c_str(), folder ? folder : g_get_home_dir());
  g_free(folder);
  std::string typed = g_file_test(path, G_FILE_TEST_IS_DIR) ? path : "";
  g_free(path);
  return typed;
}

// File and folder pickers. Answers a path, a list of paths, or null when
// cancelled. The chooser is GTK's own dialog (what the portal-less native
// one shows anyway), so that the folder typed into its field can be read.
void show_file_chooser(ipc::Request& request, bool save) {
  bool directory = bool_arg(request, "directory");
  bool multiple = bool_arg(request, "multiple");
  std::string title = string_arg(request, "title");
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.empty() ? nullptr : title.c_str(), desktop().main_window,
                                                  action, "取消", GTK_RESPONSE_CANCEL, save ? "保存" : "打开",
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(fc, multiple && !save);
  gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  if (!directory) add_file_filters(fc, request);
  std::string default_path = string_arg(request, "defaultPath");
  if (!default_path.empty()) {
    if (save && default_path.find('/') == std::string::npos)
      gtk_file_chooser_set_current_name(fc, default_path.c_str());
    else
      gtk_file_chooser_set_filename(fc, default_path.c_str());
  } else if (directory) {
    // Left to itself the chooser opens on its recent files, where no folder
    // can be chosen and a typed path goes nowhere.
    gtk_file_chooser_set_current_folder(fc, g_get_home_dir());
  }
  struct Pending {
    ipc::Responder responder;
    bool multiple;
    bool folder;
  };
  auto* pending = new Pending{request.responder, multiple && !save, directory && !multiple && !save};
  ++desktop().open_file_dialogs;
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dlg, int response, gpointer data) {
                     --desktop().open_file_dialogs;
                     auto* p = static_cast<Pending*>(data);
                     GtkFileChooser* fc = GTK_FILE_CHOOSER(dlg);
                     std::string typed;
                     if (response != GTK_RESPONSE_ACCEPT) {
                       p->responder.resolve("null");
                     } else if (p->folder && !(typed = typed_folder(fc)).empty()) {
                       p->responder.resolve(json::quote(typed));
                     } else if (p->multiple) {
                       json::Array paths;
                       GSList* files = gtk_file_chooser_get_filenames(fc);
                       for (GSList* l = files; l; l = l->next) paths.emplace_back(std::string((char*)l->data));
                       g_slist_free_full(files, g_free);
                       p->responder.resolve(json::to_string(json::Value(std::move(paths))));
                     } else {
                       char* file = gtk_file_chooser_get_filename(fc);
                       p->responder.resolve(file ? json::quote(file) : "null");
                       g_free(file);
                     }
                     delete p;
                     gtk_widget_destroy(GTK_WIDGET(dlg));
                   }),
                   pending);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show(dialog);
}

// The clipboard's image as base64 PNG, or null when it holds none: the web
// view gives a page's paste no image data, so the page asks here.
void read_clipboard_image(ipc::Request& request) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  auto* responder = new ipc::Responder(request.responder);
  gtk_clipboard_request_image(
      clipboard,
      +[](GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
        auto* r = static_cast<ipc::Responder*>(data);
        gchar* png = nullptr;
        gsize size = 0;
        if (pixbuf && gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr)) {
          gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(png), size);
          r->resolve(json::quote(base64));
          g_free(base64);
          g_free(png);
        } else {
          r->resolve("null");
        }
        delete r;
      },
      responder);
}

void start_dragging() {
  GtkWindow* window = desktop().main_window;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, 1, x, y, gtk_get_current_event_time());
}

class DesktopBuiltins : public ipc::BuiltinCommands {
 public:
  bool run(App& app, ipc::Request& request) override {
    if (ipc::run_app_builtin(app, request)) return true;
    const std::string& c = request.command;
    Desktop& d = desktop();
    if (c == "plugin:event|listen") {
      if (string_arg(request, "event") == "window://close-requested") ++d.close_listeners;
      const json::Value* handler = request.args ? request.args->find("handler") : nullptr;
      request.responder.resolve(handler ? json::to_string(*handler) : "null");
    } else if (c == "plugin:event|unlisten") {
      if (string_arg(request, "event") == "window://close-requested" && d.close_listeners > 0) --d.close_listeners;
      request.responder.resolve("null");
    } else if (c == "plugin:event|emit" && string_arg(request, "event") == kInputSeenEvent) {
      // Ours to hear, not the pages': the work held behind the page's keys may go.
      input_seen();
      request.responder.resolve("null");
    } else if (c == "plugin:event|emit") {
      std::string payload = "null";
      if (const json::Value* p = request.args ? request.args->find("payload") : nullptr) payload = json::to_string(*p);
      d.outbox->emit(string_arg(request, "event"), payload);
      request.responder.resolve("null");
    } else if (c == "plugin:dialog|message") {
      show_message(request);
    } else if (c == "plugin:dialog|open") {
      show_file_chooser(request, false);
    } else if (c == "plugin:dialog|save") {
      show_file_chooser(request, true);
    } else if (c == "plugin:clipboard|read_image") {
      read_clipboard_image(request);
    } else if (!d.main_window) {
      return false;
    } else if (c == "plugin:window|close") {
      request.responder.resolve("null");
      gtk_window_close(d.main_window);
    } else if (c == "plugin:window|destroy") {
      request.responder.resolve("null");
      // After the answer has gone out: destroying the view drops the page.
      d.outbox->post_to_main([] {
        if (desktop().main_window) gtk_widget_destroy(GTK_WIDGET(desktop().main_window));
      });
    } else if (c == "plugin:window|set_theme") {
      // The page's colour scheme stays its own; the frame follows the system.
      request.responder.resolve("null");
    } else if (c == "plugin:window|start_dragging") {
      start_dragging();
      request.responder.resolve("null");
    } else if (c == "plugin:window|internal_toggle_maximize") {
      if (gtk_window_is_maximized(d.main_window))
        gtk_window_unmaximize(d.main_window);
      else
        gtk_window_maximize(d.main_window);
      request.responder.resolve("null");
    } else if (c == "plugin:window|is_maximized") {
      request.responder.resolve(gtk_window_is_maximized(d.main_window) ? "true" : "false");
    } else if (c == "plugin:window|title") {
      request.responder.resolve(json::quote(gtk_window_get_title(d.main_window) ?: ""));
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

ipc::BuiltinCommands& desktop_builtins() {
  static DesktopBuiltins* builtins = new DesktopBuiltins();
  return *builtins;
}

}  // namespace quillnest::desktop
