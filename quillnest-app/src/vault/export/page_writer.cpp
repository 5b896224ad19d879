#include "vault/export/page_writer.hpp"

#include <algorithm>

#include "vault/file_io.hpp"

namespace quillnest::vault {

void PageWriter::put(std::string_view piece) {
  bytes_ += piece.size();
  while (!error_ && !piece.empty()) {
    size_t n = std::min(piece.size(), kBufferSize - buffer_.size());
    buffer_.append(piece.data(), n);
    piece.remove_prefix(n);
    if (buffer_.size() == kBufferSize) write_buffer();
  }
}

void PageWriter::put(std::uint64_t number) { put(std::string_view(std::to_string(number))); }

bool PageWriter::flush() {
  if (!error_ && !buffer_.empty()) write_buffer();
  return error_ == 0;
}

void PageWriter::write_buffer() {
  error_ = write_all(fd_, buffer_);
  buffer_.clear();
}

}  // namespace quillnest::vault
