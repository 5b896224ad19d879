#include "vault/export/page_writer.hpp"

#include <algorithm>
#include <charconv>

#include "vault/file_io.hpp"

namespace quillnest::vault {

void PageWriter::put_across(std::string_view piece) {
  while (!piece.empty()) {
    size_t n = std::min(piece.size(), kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, piece.data(), n);
    used_ += n;
    piece.remove_prefix(n);
    if (used_ == kBufferSize) write_buffer();
  }
}

void PageWriter::put(std::uint64_t number) {
  char digits[20];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  put(std::string_view(digits, static_cast<size_t>(end - digits)));
}

bool PageWriter::flush() {
  if (used_ > 0) write_buffer();
  return error_ == 0;
}

// Once a write has failed the buffer is only emptied.
void PageWriter::write_buffer() {
  if (!error_) error_ = write_all(fd_, std::string_view(buffer_.get(), used_));
  used_ = 0;
}

}  // namespace quillnest::vault
