// A ZIP container read from memory under the conversion's budget: every
// entry counts against the entry cap and every inflated byte against the
// expanded-size cap, so a small file that unpacks to gigabytes fails early.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "convert/limits.hpp"

struct zip;
struct zip_file;

namespace quillnest::convert {

class ZipArchive;

// One entry being inflated, read in pieces.
class ZipEntryStream {
 public:
  ZipEntryStream(ZipEntryStream&&) noexcept;
  ~ZipEntryStream();

  // Up to `size` bytes into `buffer`; 0 at the end of the entry. Throws
  // ConvertError when the data is damaged or the budget is exhausted.
  size_t read(char* buffer, size_t size);
  const std::string& name() const { return name_; }
  // The size the archive declares for the inflated entry, within the
  // expanded-size cap; 0 when it declares none. Only a hint: what is read
  // is counted as it comes.
  std::uint64_t declared_size() const { return declared_size_; }

 private:
  friend class ZipArchive;
  ZipEntryStream(zip_file* file, std::string name, std::uint64_t declared_size, Budget& budget);

  zip_file* file_;
  std::string name_;
  std::uint64_t declared_size_;
  Budget* budget_;
};

class ZipArchive {
 public:
  // `bytes` must outlive the archive. Throws ConvertError: "document is
  // encrypted" for the compound file in which office programs keep a
  // password-protected package, "malformed document (ZIP archive): ..."
  // for anything else that is not a readable archive, the entry cap for
  // too many entries.
  ZipArchive(std::string_view bytes, Budget& budget);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Whether an entry of that name exists (names compare exactly first,
  // then ignoring ASCII case, as package part names do).
  bool contains(std::string_view name) const;
  // The entry's stream; throws "missing required part: {}" when there is
  // none and "document is encrypted" for an encrypted entry.
  ZipEntryStream open(std::string_view name);
  // The whole entry, for small parts; the budget caps its size.
  std::string read(std::string_view name);
  // As read, or none when the entry does not exist.
  std::optional<std::string> read_if_present(std::string_view name);

  Budget& budget() { return budget_; }

 private:
  std::optional<std::uint64_t> locate(std::string_view name) const;

  zip* archive_ = nullptr;
  Budget& budget_;
};

}  // namespace quillnest::convert
