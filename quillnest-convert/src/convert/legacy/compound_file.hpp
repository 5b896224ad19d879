// The OLE compound file (the container of DOC, XLS and PPT, and of
// password-protected OOXML packages), read just far enough to find its
// streams and the first bytes of one: what the converter needs to tell an
// encrypted file before handing it on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::convert {

class CompoundFile {
 public:
  // Whether `bytes` begins with the compound file signature.
  static bool has_signature(std::string_view bytes);

  // `bytes` must outlive the object. Throws ConvertError (malformed) when
  // the header, allocation table or directory cannot be read.
  explicit CompoundFile(std::string_view bytes);

  // Whether a stream of that name (ASCII, compared ignoring case, as the
  // format does) exists anywhere in the file.
  bool has_stream(std::string_view name) const;
  // Up to `max_bytes` of the stream's start; empty when there is none.
  std::string read_stream(std::string_view name, size_t max_bytes) const;

 private:
  struct Entry {
    std::string name;  // ASCII letters upper-cased; others as UTF-8
    std::uint32_t start;
    std::uint64_t size;
  };

  const Entry* find(std::string_view name) const;
  std::string_view sector(std::uint32_t index) const;
  // Follows a chain of `fat` from `start`, appending up to `max_bytes`
  // of units `unit` bytes long, read by `unit_at`.
  template <typename UnitAt>
  std::string chain(const std::vector<std::uint32_t>& fat, std::uint32_t start, size_t unit, size_t max_bytes,
                    UnitAt unit_at) const;

  std::string_view bytes_;
  size_t sector_size_ = 512;
  size_t mini_sector_size_ = 64;
  std::uint32_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::string mini_stream_;
  std::vector<Entry> streams_;
};

}  // namespace quillnest::convert
