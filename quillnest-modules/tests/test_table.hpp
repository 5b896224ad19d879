// The table of the tests' module.
#pragma once

#include <cstdint>

struct TestTable {
  static constexpr std::uint32_t kVersion = 3;
  std::uint32_t version;
  int answer;
};
