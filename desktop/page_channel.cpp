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

#include "json/ascii_form.hpp"
#include "log/log.hpp"

namespace quillnest::desktop {

namespace {

// Address space for texts in flight (see SharedSpace).
constexpr std::size_t kCapacity = std::size_t{64} << 20;
constexpr std::size_t kResident = std::size_t{16} << 20;
// A text longer than this gets memory of its own, so that the buffer stays
// free for the texts around it.
constexpr std::size_t kLargestShared = kCapacity / 2;

std::string errno_text(int e) { return std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")"; }

// A text as it is written for the page: JSON in its ASCII form when the page
// then holds it in fewer bytes (a string with any character past U+00FF
// takes two bytes a character there), anything else as it is.
struct PageText {
  std::string_view text;
  bool ascii;
  std::size_t size;
};

PageText page_text(delivery::Kind kind, std::string_view text) {
  if (kind != delivery::Kind::Reject) {
    std::optional<json::AsciiForm> form = json::measure_ascii_form(text);
    if (form && form->size != text.size() && form->size <= 2 * form->utf16_length) return {text, true, form->size};
  }
  return {text, false, text.size()};
}

void write_text(char* out, const PageText& page) {
  if (page.ascii)
    json::write_ascii_form(out, page.text);
  else
    std::memcpy(out, page.text.data(), page.text.size());
}

// Memory holding one text alone; -1 with errno set when there is none.
int text_of_its_own(const PageText& page) {
  int fd = sealed_memory("quillnest-text", page.size);
  if (fd < 0 || page.size == 0) return fd;
  void* out = mmap(nullptr, page.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (out == MAP_FAILED) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  write_text(static_cast<char*>(out), page);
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
  const PageText page = page_text(kind, text);
  std::optional<std::size_t> at = page.size <= kLargestShared ? space_.take(page.size) : std::nullopt;
  int fd = space_.fd();
  if (at) {
    write_text(space_.base() + *at, page);
  } else {
    fd = text_of_its_own(page);
    if (fd < 0) {
      log::error(log::kAppTarget, "cannot hand a text of " + std::to_string(page.size) +
                                      " bytes to the page: " + errno_text(errno));
      return;
    }
  }

  GUnixFDList* fds = g_unix_fd_list_new();
  const int index = g_unix_fd_list_append(fds, fd, nullptr);  // the list keeps a copy of the descriptor
  if (!at) close(fd);
  GVariant* parameters =
      g_variant_new(delivery::kParameters, static_cast<guchar>(kind), std::string(event).c_str(),
                    static_cast<guint64>(id), index, static_cast<guint64>(at.value_or(0)),
                    static_cast<guint64>(page.size), at.has_value());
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
  if (in_flight->shared) in_flight->channel->space_.give_back(in_flight->offset);
  delete in_flight;
}

}  // namespace quillnest::desktop
