// A module with one entry point, for the loader's tests.
#include "test_table.hpp"

extern "C" __attribute__((visibility("default"))) const TestTable* quillnest_test_entry() {
  static const TestTable table{TestTable::kVersion, 42};
  return &table;
}
