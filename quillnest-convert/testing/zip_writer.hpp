// ZIP archives written on the spot for the converter's tests and
// benchmark: office packages of hand-written XML parts, and the broken or
// hostile archives the readers must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::convert::testing {

// How an entry's local header differs from what the central directory
// says of it; what is not set agrees.
struct LocalDifference {
  std::optional<std::uint16_t> version, flags, method, time, date;
  std::optional<std::uint32_t> crc, compressed, size;
  std::optional<std::string> name, extra;
  // The central directory places the entry this many bytes off its header.
  std::int64_t offset_shift = 0;
};

class ZipWriter {
 public:
  // `deflate` false stores the data as it is (ODF's "mimetype" must be).
  // `encrypted` sets the entry's encryption flag without encrypting.
  ZipWriter& add(std::string_view name, std::string_view data, bool deflate = true, bool encrypted = false);
  // An entry of `head`, `count` copies of `unit` and `tail`, deflated as it
  // is produced, so that a bomb never exists uncompressed.
  ZipWriter& add_repeated(std::string_view name, std::string_view head, std::string_view unit, std::uint64_t count,
                          std::string_view tail);
  // The entry added last, its local header written unlike its central one.
  ZipWriter& differ(LocalDifference difference);
  // The archive: the entries, their central directory and its end record.
  std::string finish() const;

 private:
  struct Entry {
    std::string name;
    std::uint16_t flags, method;
    std::uint32_t crc, compressed, size;
    std::string data;  // as stored
    LocalDifference local;
  };
  void append(std::string name, std::uint16_t flags, std::uint16_t method, std::uint32_t crc, std::uint64_t size,
              std::string data);

  std::vector<Entry> entries_;
};

struct Part {
  std::string name;
  std::string data;
};

// A deflated archive of the parts, in order.
std::string zip_of(const std::vector<Part>& parts);

}  // namespace quillnest::convert::testing
