// Writes the page to its file piece by piece, counting the bytes, so that
// no full copy of the page is ever held in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace quillnest::vault {

class PageWriter {
 public:
  explicit PageWriter(int fd) : fd_(fd), buffer_(new char[kBufferSize]) {}
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // After a failed write further pieces are only counted. A page is tens of
  // thousands of pieces: one that fits is copied here without a call.
  void put(std::string_view piece) {
    bytes_ += piece.size();
    if (piece.size() <= kBufferSize - used_) {
      std::memcpy(buffer_.get() + used_, piece.data(), piece.size());
      used_ += piece.size();
      return;
    }
    put_across(piece);
  }
  void put(std::uint64_t number);
  // Writes what is buffered; false (and error() set) when any write failed.
  bool flush();

  std::uint64_t bytes() const { return bytes_; }
  int error() const { return error_; }

 private:
  // Every piece goes through this one buffer, large block HTML included: the
  // system copies from a buffer it has read before much faster than from
  // the many freshly written strings of a parsed request (on a virtual
  // machine, several times faster than the copy into the buffer costs).
  static constexpr size_t kBufferSize = 256 * 1024;

  // A piece that fills the buffer: written out as the buffer fills.
  void put_across(std::string_view piece);
  void write_buffer();

  int fd_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  std::uint64_t bytes_ = 0;
  int error_ = 0;
};

}  // namespace quillnest::vault
