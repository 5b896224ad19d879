#include "call_buffer.hpp"

#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/log.hpp"
#include "page_calls.hpp"
#include "shared_space.hpp"

namespace quillnest::desktop {

void CallBuffer::give(WebKitUserMessage* request) {
  const int fd = sealed_memory("quillnest-calls", calls::kCapacity);
  void* base = fd < 0 ? MAP_FAILED : mmap(nullptr, calls::kCapacity, PROT_READ, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    // Calls then travel in their script messages alone, only slower.
    log::warn(log::kAppTarget, std::string("cannot create the memory for the page's calls: ") + std::strerror(errno));
    if (fd >= 0) close(fd);
    webkit_user_message_send_reply(request, webkit_user_message_new(calls::kBufferRequest, nullptr));
    return;
  }
  if (base_) munmap(const_cast<char*>(base_), calls::kCapacity);
  base_ = static_cast<const char*>(base);
  ++generation_;
  GUnixFDList* fds = g_unix_fd_list_new();
  g_unix_fd_list_append(fds, fd, nullptr);  // the list keeps a copy of the descriptor
  close(fd);
  GVariant* parameters = g_variant_new(calls::kBufferParameters, static_cast<guint64>(generation_));
  webkit_user_message_send_reply(request,
                                 webkit_user_message_new_with_fd_list(calls::kBufferRequest, parameters, fds));
  g_object_unref(fds);
}

std::optional<std::string> CallBuffer::take(WebKitWebView* view, std::string_view staged) {
  std::optional<calls::StagedCall> call = calls::parse_staged(staged, calls::kCapacity);
  if (!call || !base_ || call->generation != generation_) return std::nullopt;
  std::string text(base_ + call->offset, call->length);
  log::debug(log::kAppTarget, "a call of " + std::to_string(call->length) + " bytes from the page in shared memory");
  GVariant* parameters =
      g_variant_new(calls::kTakenParameters, static_cast<guint64>(generation_), static_cast<guint64>(call->offset));
  webkit_web_view_send_message_to_page(view, webkit_user_message_new(calls::kTaken, parameters), nullptr, nullptr,
                                       nullptr);
  return text;
}

}  // namespace quillnest::desktop
