/*
 * Plays the file manager on the session bus from a worker thread with its own GLib context and
 * connection. The constructor starts serve() and blocks until that thread reports either that it
 * owns the name or why it does not. From then on method calls arrive on the worker, which adds the
 * URIs to shown_ under lock_, while tests read copies through shown(). The destructor stops the
 * loop and joins the thread before the shared state is freed.
 */
#include "file_manager_stub.hpp"

#include <gio/gio.h>

#include <condition_variable>
#include <stdexcept>

namespace quillnest::desktop::testing {

namespace {

constexpr const char* kInterface =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startup_id' direction='in'/></method>"
    "</interface></node>";

}  // namespace

// State shared by the two threads. ready and failure are guarded by lock; the GLib pointers are
// set before ready is, and unanswered is touched by the worker alone.
struct FileManagerStub::Bus {
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
  std::vector<GDBusMethodInvocation*> unanswered;
  std::mutex lock;
  std::condition_variable ready_changed;
  bool ready = false;
  std::string failure;
};

FileManagerStub::FileManagerStub(bool silent) : silent_(silent), bus_(new Bus) {
  thread_ = std::thread([this] { serve(); });
  std::unique_lock guard(bus_->lock);
  bus_->ready_changed.wait(guard, [&] { return bus_->ready; });
  if (bus_->failure.empty()) return;
  // The destructor does not run when a constructor throws, so the thread is joined and the state
  // freed here. The message is copied first because it lives in that state, and the lock is
  // released before its mutex is deleted.
  std::string failure = bus_->failure;
  guard.unlock();
  thread_.join();
  delete bus_;
  throw std::runtime_error(failure);
}

FileManagerStub::~FileManagerStub() {
  // The quit request is queued on the worker's context rather than made directly, so it still
  // takes effect if the worker has reported ready but has not yet entered its loop.
  g_main_context_invoke(bus_->context, [](gpointer loop) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }, bus_->loop);
  thread_.join();
  delete bus_;
}

std::vector<std::string> FileManagerStub::shown() {
  std::lock_guard guard(lock_);
  return shown_;
}

void FileManagerStub::serve() {
  Bus& bus = *bus_;
  bus.context = g_main_context_new();
  // GDBus delivers the registered object's calls to the context that is the thread default at
  // registration, so this must come before it.
  g_main_context_push_thread_default(bus.context);
  bus.loop = g_main_loop_new(bus.context, FALSE);
  GError* error = nullptr;
  // A connection of its own, so that the launcher's calls really cross the bus.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address) {
    bus.connection = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  GDBusNodeInfo* node = bus.connection ? g_dbus_node_info_new_for_xml(kInterface, &error) : nullptr;
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         GDBusMethodInvocation* invocation, gpointer self) {
        auto* stub = static_cast<FileManagerStub*>(self);
        GVariantIter* uris = nullptr;
        const gchar* startup = nullptr;
        // The iterator is ours to free, while the startup id and each URI read with "&s" are
        // borrowed from parameters; push_back() makes the copy that outlives the call.
        g_variant_get(parameters, "(as&s)", &uris, &startup);
        const gchar* uri;
        {
          std::lock_guard guard(stub->lock_);
          while (g_variant_iter_next(uris, "&s", &uri)) stub->shown_.push_back(uri);
        }
        g_variant_iter_free(uris);
        if (stub->silent_) {
          // Holding the invocation without replying leaves the caller waiting until its own
          // timeout.
          stub->bus_->unanswered.push_back(invocation);
        } else {
          g_dbus_method_invocation_return_value(invocation, nullptr);
        }
      },
      nullptr, nullptr, {}};
  bool owned = false;
  // The object is registered before the name is requested, so a call that arrives as soon as the
  // name is owned already finds its method.
  if (node && g_dbus_connection_register_object(bus.connection, "/org/freedesktop/FileManager1", node->interfaces[0],
                                                &vtable, this, nullptr, &error)) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.FileManager1", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply) {
      guint32 result = 0;
      g_variant_get(reply, "(u)", &result);
      owned = result == 1;  // primary owner
      g_variant_unref(reply);
    }
  }
  {
    std::lock_guard guard(bus.lock);
    // The text is copied before the error is cleared below. Without an error, the bus did answer
    // but gave a result other than 1.
    if (!owned) bus.failure = error ? error->message : "the file manager's name is taken";
    bus.ready = true;
  }
  g_clear_error(&error);
  bus.ready_changed.notify_all();
  if (owned) g_main_loop_run(bus.loop);
  // Replying also releases each held invocation, so this is done while the connection is still
  // open.
  for (GDBusMethodInvocation* invocation : bus.unanswered) g_dbus_method_invocation_return_value(invocation, nullptr);
  if (node) g_dbus_node_info_unref(node);
  if (bus.connection) {
    g_dbus_connection_close_sync(bus.connection, nullptr, nullptr);
    g_object_unref(bus.connection);
  }
  g_main_loop_unref(bus.loop);
  g_main_context_pop_thread_default(bus.context);
  g_main_context_unref(bus.context);
}

}  // namespace quillnest::desktop::testing
