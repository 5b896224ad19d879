#include "compound_file_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace quillnest::convert::testing {

namespace {

constexpr size_t kSector = 512;
constexpr size_t kMini = 64;
constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;

void put16(std::string& s, size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, size_t at, std::uint32_t v) {
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}

// Appends `data` as a chain of units in `table`, padded to whole units;
// answers the first unit.
std::uint32_t chain(std::string& area, std::vector<std::uint32_t>& table, const std::string& data, size_t unit) {
  if (data.empty()) return kEnd;
  auto first = static_cast<std::uint32_t>(table.size());
  size_t units = (data.size() + unit - 1) / unit;
  for (size_t i = 0; i < units; ++i) table.push_back(i + 1 < units ? first + static_cast<std::uint32_t>(i) + 1 : kEnd);
  area += data;
  area.append(units * unit - data.size(), '\0');
  return first;
}

std::string entry(std::string_view name, std::uint8_t type, std::uint32_t child, std::uint32_t right,
                  std::uint32_t start, std::uint32_t size) {
  std::string e(128, '\0');
  for (size_t i = 0; i < name.size(); ++i) put16(e, 2 * i, static_cast<unsigned char>(name[i]));
  put16(e, 64, static_cast<std::uint32_t>(2 * (name.size() + 1)));
  e[66] = static_cast<char>(type);
  e[67] = 1;  // black
  put32(e, 68, kFree);
  put32(e, 72, right);
  put32(e, 76, child);
  put32(e, 116, start);
  put32(e, 120, size);
  return e;
}

}  // namespace

std::string compound_file(const std::vector<Part>& streams) {
  // Sibling order of the format: shorter names first, then by upper case.
  std::vector<Part> sorted = streams;
  auto key = [](const std::string& n) {
    std::string k = n;
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::make_pair(n.size(), k);
  };
  std::sort(sorted.begin(), sorted.end(), [&](const Part& a, const Part& b) { return key(a.name) < key(b.name); });

  std::vector<std::uint32_t> fat = {kFatSector}, mini_fat;
  std::string sectors(kSector, '\0');  // sector 0: the allocation table, filled in last
  std::string mini_stream;
  std::vector<std::uint32_t> starts;
  for (const Part& s : sorted)
    starts.push_back(s.data.size() < 4096 ? chain(mini_stream, mini_fat, s.data, kMini) : 0);
  for (size_t i = 0; i < sorted.size(); ++i)
    if (sorted[i].data.size() >= 4096) starts[i] = chain(sectors, fat, sorted[i].data, kSector);
  std::uint32_t mini_start = chain(sectors, fat, mini_stream, kSector);
  std::string mini_table;
  for (std::uint32_t v : mini_fat) {
    mini_table.resize(mini_table.size() + 4);
    put32(mini_table, mini_table.size() - 4, v);
  }
  std::uint32_t mini_fat_start = chain(sectors, fat, mini_table, kSector);

  std::string directory = entry("Root Entry", 5, sorted.empty() ? kFree : 1, kFree, mini_start,
                                static_cast<std::uint32_t>(mini_stream.size()));
  for (size_t i = 0; i < sorted.size(); ++i)
    directory += entry(sorted[i].name, 2, kFree, i + 1 < sorted.size() ? static_cast<std::uint32_t>(i + 2) : kFree,
                       starts[i], static_cast<std::uint32_t>(sorted[i].data.size()));
  std::uint32_t directory_start = chain(sectors, fat, directory, kSector);
  if (fat.size() > kSector / 4) throw std::runtime_error("compound file too large for one allocation sector");
  fat.resize(kSector / 4, kFree);
  for (size_t i = 0; i < fat.size(); ++i) put32(sectors, 4 * i, fat[i]);

  std::string header(512, '\0');
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  put16(header, 0x18, 0x3E);
  put16(header, 0x1A, 3);
  put16(header, 0x1C, 0xFFFE);
  put16(header, 0x1E, 9);
  put16(header, 0x20, 6);
  put32(header, 0x2C, 1);
  put32(header, 0x30, directory_start);
  put32(header, 0x38, 4096);
  put32(header, 0x3C, mini_table.empty() ? kEnd : mini_fat_start);
  put32(header, 0x40, static_cast<std::uint32_t>((mini_table.size() + kSector - 1) / kSector));
  put32(header, 0x44, kEnd);
  put32(header, 0x4C, 0);
  for (size_t i = 1; i < 109; ++i) put32(header, 0x4C + 4 * i, kFree);
  return header + sectors;
}

}  // namespace quillnest::convert::testing
