// The central directory of a ZIP archive read from its bytes, each entry
// held against its local header in what reading an entry relies on: the
// name, the compression method, the sizes and checksum (unless a data
// descriptor follows the data) and where the header lies. What reading
// never uses may differ, as archives written by many tools do: times,
// extra fields, the version needed, the other flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::convert {

struct ZipDirectoryEntry {
  std::string name;  // as the directory spells it, in no particular encoding
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::uint16_t method = 0;
};

// The entries, in the directory's order; none when the directory cannot
// be found or read, or an entry's local header disagrees with it.
std::optional<std::vector<ZipDirectoryEntry>> consistent_zip_directory(std::string_view bytes);

}  // namespace quillnest::convert
