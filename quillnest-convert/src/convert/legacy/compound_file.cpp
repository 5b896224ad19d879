#include "convert/legacy/compound_file.hpp"

#include <algorithm>
#include <cstring>

#include "convert/convert_error.hpp"

namespace quillnest::convert {

namespace {

constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kLastRegular = 0xFFFFFFFA;
constexpr size_t kHeaderFatEntries = 109;
constexpr size_t kEntrySize = 128;

std::uint16_t u16(std::string_view b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32(std::string_view b, size_t at) { return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16; }

[[noreturn]] void broken(std::string_view detail) { throw ConvertError::malformed("compound file", detail); }

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A directory entry's UTF-16LE name; only ASCII matters for the streams
// looked for, so other characters become "?".
std::string entry_name(std::string_view entry) {
  size_t length = std::min<size_t>(u16(entry, 64), 64);
  std::string out;
  for (size_t i = 0; i + 1 < length; i += 2) {
    std::uint16_t c = u16(entry, i);
    if (c == 0) break;
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return upper_ascii(out);
}

}  // namespace

bool CompoundFile::has_signature(std::string_view bytes) { return bytes.starts_with(kSignature); }

std::string_view CompoundFile::sector(std::uint32_t index) const {
  size_t at = (static_cast<size_t>(index) + 1) * sector_size_;
  if (index > kLastRegular || at >= bytes_.size()) broken("a sector lies past the end of the file");
  return bytes_.substr(at, std::min(sector_size_, bytes_.size() - at));
}

template <typename UnitAt>
std::string CompoundFile::chain(const std::vector<std::uint32_t>& fat, std::uint32_t start, size_t unit,
                                size_t max_bytes, UnitAt unit_at) const {
  std::string out;
  // A chain never has more links than the table has entries; more means a loop.
  for (size_t links = 0; start != kEndOfChain && out.size() < max_bytes; ++links) {
    if (start >= fat.size() || links > fat.size()) broken("a sector chain is broken");
    std::string_view data = unit_at(start);
    out.append(data.substr(0, std::min(unit, max_bytes - out.size())));
    start = fat[start];
  }
  return out;
}

CompoundFile::CompoundFile(std::string_view bytes) : bytes_(bytes) {
  if (!has_signature(bytes) || bytes.size() < 512) broken("not a compound file");
  std::uint16_t shift = u16(bytes, 0x1E), mini_shift = u16(bytes, 0x20);
  if ((shift != 9 && shift != 12) || mini_shift != 6) broken("unknown sector size");
  sector_size_ = size_t{1} << shift;
  mini_sector_size_ = size_t{1} << mini_shift;
  mini_cutoff_ = u32(bytes, 0x38);
  size_t sectors = bytes.size() / sector_size_;

  // The allocation table's sectors: 109 listed in the header, the rest in
  // a chain of further list sectors.
  std::vector<std::uint32_t> fat_sectors;
  std::uint32_t fat_count = u32(bytes, 0x2C);
  if (fat_count > sectors) broken("too many allocation sectors");
  for (size_t i = 0; i < kHeaderFatEntries && fat_sectors.size() < fat_count; ++i)
    fat_sectors.push_back(u32(bytes, 0x4C + 4 * i));
  std::uint32_t list = u32(bytes, 0x44);
  for (size_t hops = 0; fat_sectors.size() < fat_count; ++hops) {
    if (list > kLastRegular || hops > sectors) broken("the allocation list is broken");
    std::string_view s = sector(list);
    for (size_t i = 0; i + 4 < s.size() && fat_sectors.size() < fat_count; i += 4) fat_sectors.push_back(u32(s, i));
    list = u32(s, s.size() - 4);
  }
  for (std::uint32_t index : fat_sectors) {
    std::string_view s = sector(index);
    for (size_t i = 0; i + 4 <= s.size(); i += 4) fat_.push_back(u32(s, i));
  }

  auto regular = [this](std::uint32_t index) { return sector(index); };
  std::string directory = chain(fat_, u32(bytes, 0x30), sector_size_, bytes.size(), regular);
  std::string mini_fat = chain(fat_, u32(bytes, 0x3C), sector_size_, bytes.size(), regular);
  for (size_t i = 0; i + 4 <= mini_fat.size(); i += 4) mini_fat_.push_back(u32(mini_fat, i));

  for (size_t at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
    std::string_view entry = std::string_view(directory).substr(at, kEntrySize);
    std::uint8_t type = static_cast<std::uint8_t>(entry[66]);
    std::uint64_t size = u32(entry, 120);
    if (sector_size_ == 4096) size |= static_cast<std::uint64_t>(u32(entry, 124)) << 32;
    if (type == 5 && at == 0) {  // the root holds the mini stream
      mini_stream_ = chain(fat_, u32(entry, 116), sector_size_, std::min<std::uint64_t>(size, bytes.size()), regular);
    } else if (type == 2) {
      streams_.push_back({entry_name(entry), u32(entry, 116), size});
    }
  }
}

const CompoundFile::Entry* CompoundFile::find(std::string_view name) const {
  std::string wanted = upper_ascii(name);
  for (const Entry& e : streams_)
    if (e.name == wanted) return &e;
  return nullptr;
}

bool CompoundFile::has_stream(std::string_view name) const { return find(name) != nullptr; }

std::string CompoundFile::read_stream(std::string_view name, size_t max_bytes) const {
  const Entry* e = find(name);
  if (!e) return {};
  size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(e->size, max_bytes));
  if (e->size >= mini_cutoff_)
    return chain(fat_, e->start, sector_size_, wanted, [this](std::uint32_t index) { return sector(index); });
  return chain(mini_fat_, e->start, mini_sector_size_, wanted, [this](std::uint32_t index) {
    size_t at = static_cast<size_t>(index) * mini_sector_size_;
    if (at >= mini_stream_.size()) broken("a mini sector lies past the mini stream");
    return std::string_view(mini_stream_).substr(at, mini_sector_size_);
  });
}

}  // namespace quillnest::convert
