#include "page_channel.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log/log.hpp"

namespace quillnest::desktop {

namespace {

// Address space for texts in flight. Pages are only backed once written, and
// beyond kResident they are handed back whenever nothing is in flight, so a
// rare huge answer does not stay resident.
constexpr std::size_t kCapacity = std::size_t{64} << 20;
constexpr std::size_t kResident = std::size_t{16} << 20;
// A text longer than this gets memory of its own, so that the buffer stays
// free for the texts around it.
constexpr std::size_t kLargestShared = kCapacity / 2;

// Memory that neither side can resize: the web process maps it, and a file
// shrunk under the program's own mapping would crash the program.
int sealed_memory(const char* name, std::size_t size) {
  int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string errno_text(int e) { return std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")"; }

}  // namespace

struct PageChannel::InFlight {
  PageChannel* channel;
  bool shared;         // in the long-lived buffer, at `offset`
  std::size_t offset;
};

PageChannel::PageChannel() : space_(kCapacity) {
  fd_ = sealed_memory("quillnest-page", kCapacity);
  void* base = fd_ < 0 ? MAP_FAILED : mmap(nullptr, kCapacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (base == MAP_FAILED) {
    std::fprintf(stderr, "cannot create the memory shared with the page: %s\n", errno_text(errno).c_str());
    std::fflush(stderr);
    _exit(101);
  }
  base_ = static_cast<char*>(base);
}

void PageChannel::deliver(WebKitWebView* view, delivery::Kind kind, std::string_view event, std::uint64_t id,
                          std::string_view text) {
  std::optional<std::size_t> at = text.size() <= kLargestShared ? space_.take(text.size()) : std::nullopt;
  int fd;
  if (at) {
    std::memcpy(base_ + *at, text.data(), text.size());
    touched_ = std::max(touched_, *at + text.size());
    fd = fd_;
  } else {
    // One text of its own, written through the file: no mapping here at all.
    fd = sealed_memory("quillnest-text", text.size());
    int error = fd < 0 ? errno : 0;
    for (std::size_t done = 0; !error && done < text.size();) {
      ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (n <= 0) error = n < 0 ? errno : ENOSPC;
      else done += static_cast<std::size_t>(n);
    }
    if (error) {
      if (fd >= 0) close(fd);
      log::error(log::kAppTarget, "cannot hand a text of " + std::to_string(text.size()) +
                                      " bytes to the page: " + errno_text(error));
      return;
    }
  }

  GUnixFDList* fds = g_unix_fd_list_new();
  const int index = g_unix_fd_list_append(fds, fd, nullptr);  // the list keeps a copy of the descriptor
  if (!at) close(fd);
  GVariant* parameters =
      g_variant_new(delivery::kParameters, static_cast<guchar>(kind), std::string(event).c_str(),
                    static_cast<guint64>(id), index, static_cast<guint64>(at.value_or(0)),
                    static_cast<guint64>(text.size()), at.has_value());
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(delivery::kMessage, parameters, fds);
  g_object_unref(fds);
  webkit_web_view_send_message_to_page(view, message, nullptr, &PageChannel::on_taken,
                                       new InFlight{this, at.has_value(), at.value_or(0)});
}

// The web process has copied the text out, or it is gone: the space is free
// either way.
void PageChannel::on_taken(GObject* view, GAsyncResult* result, gpointer data) {
  auto* in_flight = static_cast<InFlight*>(data);
  if (WebKitUserMessage* reply =
          webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(reply);
  if (in_flight->shared) in_flight->channel->give_back(in_flight->offset);
  delete in_flight;
}

void PageChannel::give_back(std::size_t offset) {
  space_.give_back(offset);
  if (space_.empty() && touched_ > kResident) {
    fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, kResident, static_cast<off_t>(touched_ - kResident));
    touched_ = kResident;
  }
}

}  // namespace quillnest::desktop
