#include "convert/zip/zip_directory.hpp"

#include <algorithm>

namespace quillnest::convert {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kLocator64Signature = 0x07064b50;
constexpr size_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22, kLocator64Size = 20, kEnd64Size = 56;
constexpr std::uint16_t kDataDescriptor = 1 << 3;
constexpr std::uint32_t kFar = 0xFFFFFFFF;  // the value lies in the ZIP64 extra field

// Little-endian fields of the bytes; reads past the end give none.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool has(std::uint64_t at, std::uint64_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
  std::uint64_t u(std::uint64_t at, int n) const {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes_[at + static_cast<size_t>(i)]);
    return v;
  }
  std::string_view view(std::uint64_t at, std::uint64_t n) const { return bytes_.substr(at, n); }
  size_t size() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

// The ZIP64 values of an entry's extra field: each field given as kFar
// is read from it, in the order the format lists them.
bool resolve_far(std::string_view extra, std::uint64_t* const fields[], size_t count) {
  Reader r(extra);
  for (std::uint64_t at = 0; r.has(at, 4);) {
    std::uint64_t id = r.u(at, 2), length = r.u(at + 2, 2);
    if (!r.has(at + 4, length)) return false;
    if (id == 1) {
      std::uint64_t p = at + 4;
      for (size_t i = 0; i < count; ++i) {
        if (*fields[i] != kFar) continue;
        if (p + 8 > at + 4 + length) return false;
        *fields[i] = r.u(p, 8);
        p += 8;
      }
      return true;
    }
    at += 4 + length;
  }
  for (size_t i = 0; i < count; ++i)
    if (*fields[i] == kFar) return false;
  return true;
}

struct Directory {
  std::uint64_t offset = 0, size = 0, entries = 0;
};

// The directory an end record at `end` describes, through its ZIP64
// record when it has one.
std::optional<Directory> directory_of(const Reader& r, size_t end) {
  Directory d{r.u(end + 16, 4), r.u(end + 12, 4), r.u(end + 10, 2)};
  if (d.offset == kFar || d.size == kFar || d.entries == 0xFFFF) {
    if (end < kLocator64Size || r.u(end - kLocator64Size, 4) != kLocator64Signature) return std::nullopt;
    std::uint64_t at = r.u(end - kLocator64Size + 8, 8);
    if (!r.has(at, kEnd64Size) || r.u(at, 4) != kEnd64Signature) return std::nullopt;
    d = {r.u(at + 48, 8), r.u(at + 40, 8), r.u(at + 32, 8)};
  }
  if (!r.has(d.offset, d.size) || d.entries > d.size / kCentralSize) return std::nullopt;
  return d;
}

// The local header at `offset` agrees with entry `e`, and the entry's
// data ends before the directory.
bool local_header_agrees(const Reader& r, std::uint64_t offset, const ZipDirectoryEntry& e, std::uint64_t directory) {
  if (!r.has(offset, kLocalSize) || offset + kLocalSize > directory || r.u(offset, 4) != kLocalSignature) return false;
  std::uint64_t flags = r.u(offset + 6, 2), method = r.u(offset + 8, 2), crc = r.u(offset + 14, 4);
  std::uint64_t compressed = r.u(offset + 18, 4), size = r.u(offset + 22, 4);
  std::uint64_t name_length = r.u(offset + 26, 2), extra_length = r.u(offset + 28, 2);
  std::uint64_t data = offset + kLocalSize + name_length + extra_length;
  if (!r.has(offset + kLocalSize, name_length + extra_length) || r.view(offset + kLocalSize, name_length) != e.name ||
      method != e.method)
    return false;
  std::uint64_t* far[] = {&size, &compressed};
  if (!resolve_far(r.view(offset + kLocalSize + name_length, extra_length), far, 2)) return false;
  // With a data descriptor the header may leave the values at zero.
  bool deferred = (flags & kDataDescriptor) != 0;
  auto agrees = [&](std::uint64_t local, std::uint64_t central) { return local == central || (deferred && local == 0); };
  if (!agrees(crc, e.crc) || !agrees(compressed, e.compressed) || !agrees(size, e.size)) return false;
  return data <= directory && e.compressed <= directory - data;
}

std::optional<std::vector<ZipDirectoryEntry>> entries_of(const Reader& r, const Directory& d) {
  std::vector<ZipDirectoryEntry> out;
  out.reserve(d.entries);
  std::uint64_t at = d.offset, end = d.offset + d.size;
  for (std::uint64_t i = 0; i < d.entries; ++i) {
    if (at + kCentralSize > end || r.u(at, 4) != kCentralSignature) return std::nullopt;
    ZipDirectoryEntry e;
    e.method = static_cast<std::uint16_t>(r.u(at + 10, 2));
    e.crc = static_cast<std::uint32_t>(r.u(at + 16, 4));
    e.compressed = r.u(at + 20, 4);
    e.size = r.u(at + 24, 4);
    std::uint64_t name_length = r.u(at + 28, 2), extra_length = r.u(at + 30, 2), comment_length = r.u(at + 32, 2);
    std::uint64_t offset = r.u(at + 42, 4);
    std::uint64_t next = at + kCentralSize + name_length + extra_length + comment_length;
    if (next > end) return std::nullopt;
    e.name = r.view(at + kCentralSize, name_length);
    std::uint64_t* far[] = {&e.size, &e.compressed, &offset};
    if (!resolve_far(r.view(at + kCentralSize + name_length, extra_length), far, 3)) return std::nullopt;
    if (!local_header_agrees(r, offset, e, d.offset)) return std::nullopt;
    out.push_back(std::move(e));
    at = next;
  }
  return out;
}

}  // namespace

std::optional<std::vector<ZipDirectoryEntry>> consistent_zip_directory(std::string_view bytes) {
  Reader r(bytes);
  if (bytes.size() < kEndSize) return std::nullopt;
  // The end record is the last one whose comment fits the bytes.
  size_t lowest = bytes.size() - std::min<size_t>(bytes.size(), kEndSize + 0xFFFF);
  for (size_t end = bytes.size() - kEndSize + 1; end-- > lowest;) {
    if (r.u(end, 4) != kEndSignature || end + kEndSize + r.u(end + 20, 2) > bytes.size()) continue;
    std::optional<Directory> d = directory_of(r, end);
    return d ? entries_of(r, *d) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quillnest::convert
