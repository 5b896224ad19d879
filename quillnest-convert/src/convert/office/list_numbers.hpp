// The numbers of the items of one list of an office document, level by
// level: each level counts from its start, and an item at a shallower
// level makes the deeper levels start again.
#pragma once

#include <cstdint>
#include <vector>

namespace quillnest::convert {

class ListNumbers {
 public:
  // The number of the next item at `level` (from 0), which starts at
  // `start` when the level begins anew.
  std::uint64_t next(int level, std::uint64_t start);

 private:
  std::vector<std::uint64_t> counts_;  // the last number given at each level
};

}  // namespace quillnest::convert
