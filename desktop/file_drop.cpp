// Files dragged in from outside are taken from the drag before WebKit sees
// it: WebKit would navigate to the file, or let the editor insert its text.
// Drags that start inside the page stay WebKit's.
#include <memory>
#include <string>
#include <vector>

#include "desktop.hpp"

namespace quillnest::desktop {

namespace {

struct DropState {
  std::unique_ptr<import::FileDropListener> listener;
  bool fetching = false;  // our request for the dropped URIs is under way
};

GdkAtom uri_list_target() { return gdk_atom_intern_static_string("text/uri-list"); }

bool is_file_drag_from_outside(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context)) return false;
  return g_list_find(gdk_drag_context_list_targets(context), uri_list_target()) != nullptr;
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_file_drag_from_outside(context)) return FALSE;
  GdkDragAction offered = gdk_drag_context_get_actions(context);
  gdk_drag_status(context, (offered & GDK_ACTION_COPY) ? GDK_ACTION_COPY : gdk_drag_context_get_suggested_action(context),
                  time);
  return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
  if (is_file_drag_from_outside(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  if (!is_file_drag_from_outside(context)) return FALSE;
  static_cast<DropState*>(data)->fetching = true;
  gtk_drag_get_data(widget, context, uri_list_target(), time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                           guint, guint time, gpointer data) {
  auto* state = static_cast<DropState*>(data);
  if (!state->fetching) return;
  state->fetching = false;
  g_signal_stop_emission_by_name(widget, "drag-data-received");

  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = uris; *uri; ++uri) {
      // Local files only; a link dragged from a browser names no file.
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  state->listener->on_drop(paths);
}

}  // namespace

void attach_file_drop(WebKitWebView* view, std::unique_ptr<import::FileDropListener> listener) {
  auto* state = new DropState{std::move(listener)};
  // Released with the view: the listener's end of the import queue goes
  // with it, which lets the import worker finish.
  g_object_set_data_full(G_OBJECT(view), "quillnest-file-drop", state,
                         [](gpointer p) { delete static_cast<DropState*>(p); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), state);
}

}  // namespace quillnest::desktop
