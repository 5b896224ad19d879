#include "vault/export/page_writer.hpp"

#include <cerrno>
#include <sys/uio.h>

namespace quillnest::vault {

void PageWriter::put(std::string_view piece) {
  bytes_ += piece.size();
  if (error_) return;
  if (buffer_.size() + piece.size() <= kBufferSize) {
    buffer_.append(piece);
    return;
  }
  // Large pieces (block HTML with embedded images) go out without a copy.
  if (piece.size() >= kBufferSize) {
    write_out(piece);
    return;
  }
  write_out({});
  buffer_.append(piece);
}

void PageWriter::put(std::uint64_t number) { put(std::string_view(std::to_string(number))); }

bool PageWriter::flush() {
  if (!error_ && !buffer_.empty()) write_out({});
  return error_ == 0;
}

void PageWriter::write_out(std::string_view direct) {
  iovec parts[2] = {{buffer_.data(), buffer_.size()}, {const_cast<char*>(direct.data()), direct.size()}};
  iovec* next = buffer_.empty() ? parts + 1 : parts;
  iovec* end = direct.empty() ? parts + 1 : parts + 2;
  while (next != end) {
    ssize_t written = ::writev(fd_, next, static_cast<int>(end - next));
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      break;
    }
    if (written == 0) {  // no progress on a non-empty write: the device is full
      error_ = ENOSPC;
      break;
    }
    size_t left = static_cast<size_t>(written);
    while (next != end && left >= next->iov_len) left -= (next++)->iov_len;
    if (next != end) {
      next->iov_base = static_cast<char*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  buffer_.clear();
}

}  // namespace quillnest::vault
