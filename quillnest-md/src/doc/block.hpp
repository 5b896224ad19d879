#pragma once

#include <cstdint>
#include <string>

namespace quillnest::md {

// One top-level block of an open document. `html` is the rendered HTML before
// any code highlighting; a block whose HTML changes gets a new `id`.
struct Block {
  std::string html;
  std::uint64_t id = 0;
  std::uint64_t start = 0;  // byte offsets into the document text, end exclusive
  std::uint64_t end = 0;
  std::uint64_t line = 0;   // 1-based line of `start`

  friend bool operator==(const Block&, const Block&) = default;
};

}  // namespace quillnest::md
