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
#include <vector>

#include "json/page_form.hpp"
#include "log/log.hpp"

namespace quillnest::desktop {

namespace {

// Address space for texts in flight (see SharedSpace).
constexpr std::size_t kCapacity = std::size_t{64} << 20;
// What stays backed while nothing is in flight: the usual answers and events.
// A large one (a big workspace's listing) is handed back once taken; both
// processes would otherwise keep its pages, which cost more than faulting
// them in again on the next large one.
constexpr std::size_t kResident = std::size_t{2} << 20;
// A text longer than this gets memory of its own, so that the buffer stays
// free for the texts around it.
constexpr std::size_t kLargestShared = kCapacity / 2;

std::string errno_text(int e) { return std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")"; }

// Texts as the page takes them in: JSON in the page form, an error text as it is.
json::PageForm page_form(delivery::Kind kind, std::string_view text) {
  return kind == delivery::Kind::Reject ? json::as_is(text) : json::plan_page_form(text);
}

GVariant* segment_lengths(const json::PageForm& page) {
  const std::vector<guint64> lengths(page.segments.begin(), page.segments.end());
  return g_variant_new_fixed_array(G_VARIANT_TYPE_UINT64, lengths.data(), lengths.size(), sizeof(guint64));
}

// Memory holding one text alone; -1 with errno set when there is none.
int text_of_its_own(std::string_view text, const json::PageForm& page) {
  int fd = sealed_memory("quillnest-text", page.size);
  if (fd < 0 || page.size == 0) return fd;
  void* out = mmap(nullptr, page.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (out == MAP_FAILED) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  json::write_page_form(static_cast<char*>(out), text, page);
  munmap(out, page.size);
  return fd;
}

// The long-lived buffer of the texts to the page; the process cannot go on
// without it.
SharedSpace page_buffer() {
  const int fd = sealed_memory("quillnest-page", kCapacity);
  void* base = fd < 0 ? MAP_FAILED : mmap(nullptr, kCapacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    std::fprintf(stderr, "cannot create the memory shared with the page: %s\n", errno_text(errno).c_str());
    std::fflush(stderr);
    _exit(101);
  }
  return SharedSpace(fd, static_cast<char*>(base), kCapacity, kResident);
}

}  // namespace

struct PageChannel::InFlight {
  PageChannel* channel;
  bool shared;         // in the long-lived buffer, at `offset`
  std::size_t offset;
};

PageChannel::PageChannel() : space_(page_buffer()) {}

void PageChannel::deliver(WebKitWebView* view, delivery::Kind kind, std::string_view event, std::uint64_t id,
                          std::string_view text) {
  const json::PageForm page = page_form(kind, text);
  std::optional<std::size_t> at = page.size <= kLargestShared ? space_.take(page.size) : std::nullopt;
  int fd = space_.fd();
  if (at) {
    json::write_page_form(space_.base() + *at, text, page);
  } else {
    fd = text_of_its_own(text, page);
    if (fd < 0) {
      log::error(log::kAppTarget, "cannot hand a text of " + std::to_string(page.size) +
                                      " bytes to the page: " + errno_text(errno));
      return;
    }
  }

  GUnixFDList* fds = g_unix_fd_list_new();
  const int index = g_unix_fd_list_append(fds, fd, nullptr);  // the list keeps a copy of the descriptor
  if (!at) close(fd);
  const guint64 offset = at.value_or(0);
  GVariant* parameters =
      g_variant_new(delivery::kParameterFormat, static_cast<guchar>(kind), std::string(event).c_str(),
                    static_cast<guint64>(id), index, offset, static_cast<guint64>(page.size), segment_lengths(page),
                    at.has_value());
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(delivery::kMessage, parameters, fds);
  g_object_unref(fds);
  webkit_web_view_send_message_to_page(view, message, nullptr, &PageChannel::on_taken,
                                       new InFlight{this, at.has_value(), offset});
}

// The web process has copied the text out, or it is gone: the space is free
// either way.
void PageChannel::on_taken(GObject* view, GAsyncResult* result, gpointer data) {
  auto* in_flight = static_cast<InFlight*>(data);
  if (WebKitUserMessage* reply =
          webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(reply);
  if (in_flight->shared) in_flight->channel->space_.give_back(in_flight->offset);
  delete in_flight;
}

}  // namespace quillnest::desktop
